// The dialog in front of the caller's window, with the keyboard, as far as
// the desktop allows.
#pragma once

#include <QObject>
#include <QWidget>

namespace platform::qt {

// On X11 the window carries the caller's startup id, and stays above other
// windows while it holds the keyboard: a window manager that keeps new
// windows from taking the focus (kwin at focus stealing prevention High)
// maps it under the caller's, where it would take the password unseen.
//
// On Wayland the window asks for activation once, after its first frame,
// with the caller's token: a compositor that keeps new windows from taking
// the focus (mutter with focus-new-windows 'strict') drops a request that
// comes before the window is on screen, and spends the token with it.
class WindowFront final : public QObject {
  public:
    explicit WindowFront(QWidget& dialog);

    // Shows the dialog; brought to the front when the application activates.
    void show(bool activates);

    // Called with true once the dialog holds the keyboard, with false once
    // it lets it go.
    void keepAbove(bool held);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& dialog_;
    bool activateWhenDrawn_ = false;
};

} // namespace platform::qt
