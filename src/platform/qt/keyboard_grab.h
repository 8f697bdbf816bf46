// The dialog's hold on the keyboard, on X11.
#pragma once

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace platform::qt {

// On X11 the alert keeps the keyboard while it is up: no other client gets
// the core key events (XInput 2 raw events still reach clients that listen
// on the root window), and no other client, a screen locker included, can
// grab the keyboard meanwhile. X grants the grab only to a window on screen, and not while
// another client holds the keyboard: try whenever the window is exposed or
// activated, and again every moment until it is granted. The grab is on the
// window, not on a widget, so keys still reach the focused widget. Hiding
// the window ends the grab.
class KeyboardGrab final : public QObject {
  public:
    // held is told true when the grab is granted and false when it ends,
    // so that the window can stay in sight while it has the keys.
    KeyboardGrab(QWidget& dialog, std::function<void(bool)> held);

    // Called before the dialog shows, so that no exposure goes unseen.
    void watch();

  protected:
    bool eventFilter(QObject*, QEvent* event) override;

  private:
    void tryGrab();

    QWidget& dialog_;
    std::function<void(bool)> held_;
    QTimer retry_;
    bool granted_ = false;
};

} // namespace platform::qt
