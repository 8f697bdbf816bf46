// The dialog's own title bar, for a Wayland compositor that draws no frames.
#pragma once

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <memory>

class QLayout;

namespace platform::qt {

// A round button that draws a cross in the palette's text colour.
class CloseButton final : public QAbstractButton {
  public:
    explicit CloseButton(QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The window's title, centred, and a close button that closes the window as
// a window manager's does; pressed anywhere else, the bar moves the window
// through the compositor. It draws a line round the window, which otherwise
// has no edge of its own against the desktop. Its colours are the palette's
// in force, whenever it changes.
class TitleBar final : public QWidget {
  public:
    explicit TitleBar(QWidget& window);

    const QLabel& title() const { return title_; }
    CloseButton& closeButton() { return close_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintEdge();

    QWidget& window_;
    QHBoxLayout row_{this};
    QLabel title_;
    CloseButton close_{this};
};

// Puts a title bar above the layout's items, across the whole window.
std::unique_ptr<TitleBar> addTitleBar(QWidget& window, QLayout& layout);

} // namespace platform::qt
