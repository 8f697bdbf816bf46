// The show-password toggle at the password field's trailing end.
#pragma once

#include <QAction>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QObject>
#include <QTextLayout>
#include <QToolButton>

namespace platform::qt {

// A button in the field that shows the typed text instead of its mask, and
// hides it again. Only the painting changes: the field stays a password
// field throughout, so what Qt withholds from a password (copy, cut, drag,
// the selection, undo, its text for screen readers) it still withholds, and
// screen readers still hear mask characters. The button is off whenever the
// field is made, takes the keyboard focus by Tab, and is named by what it
// does next.
class PasswordReveal final : public QObject {
  public:
    explicit PasswordReveal(QLineEdit& field);

    bool revealed() const { return revealed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void setRevealed(bool revealed);
    void present();
    bool drawsText() const;
    bool followField(QEvent& event);
    void followFocus(bool focused);
    void changed();
    void paint();
    QRect textArea() const;
    QPoint place(const QTextLine& line, const QRect& area);
    int positionAt(const QPoint& point);
    QRect cursorRectAt(int position) const;
    int selectionAnchor() const;
    bool followMouse(const QMouseEvent& mouse);
    bool selectWord(const QMouseEvent& mouse);
    bool isTripleClick(const QMouseEvent& mouse) const;
    bool answerInputMethod(QInputMethodQueryEvent& query);

    QLineEdit& field_;
    QAction* toggle_ = nullptr;
    QToolButton* button_ = nullptr;
    bool revealed_ = false;
    // The typed text laid out as it is painted, and where it was painted.
    QTextLayout layout_;
    int scroll_ = 0;
    QPoint origin_;
    int anchor_ = 0;
    QElapsedTimer doubleClick_;
    QPoint doubleClickAt_;
    QBasicTimer blink_;
    bool cursorShown_ = true;
};

} // namespace platform::qt
