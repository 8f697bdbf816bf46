// The dialog's hold on the keyboard, on X11.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace platform::qt {

// On X11 the alert keeps the keyboard while it is up: no other client gets
// the core key events (XInput 2 raw events still reach clients that listen
// on the root window), and no other client, a screen locker included, can
// grab the keyboard meanwhile. So a window that takes the focus while the
// user types (a terminal, a new window) gets none of the password.
//
// One exception: while another prompt of this program (a window of this
// window's class) has the focus, as with two prompts at once, the newer one
// over the older, the grab is that prompt's to take, and this one lets it
// go, so that keys reach the prompt the user sees. It takes the keyboard
// back as soon as the focus is anywhere else: on this prompt again, or on a
// third window once the other prompt is gone. (A client that names its
// window so gets no more than the raw events above give it anyway.)
//
// X grants the grab only to a window on screen, and not while another
// client holds the keyboard: try whenever the window is exposed or the
// focus moves, and again every moment until it is granted. The grab is on
// the window, not on a widget, so keys still reach the focused widget.
// Hiding the window ends the grab.
class KeyboardGrab final : public QObject, public QAbstractNativeEventFilter {
  public:
    // held, where given, is told true when the grab is granted and false
    // when this prompt lets it go to another, so that the window can stay in
    // sight exactly while it has the keys.
    explicit KeyboardGrab(QWidget& dialog, std::function<void(bool)> held = {});

    // Called before the dialog shows, so that no exposure goes unseen.
    void watch();

  protected:
    bool eventFilter(QObject*, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

  private:
    void reconsider();
    void grab();
    void yieldTo(std::uint32_t prompt);
    void otherEnded(std::uint32_t window);
    void tell(bool held);
    bool isAnotherPrompt(std::uint32_t window);

    QWidget& dialog_;
    std::function<void(bool)> held_;
    // Coalesces the X events of one focus change into one look at the focus.
    QTimer reconsider_;
    QTimer retry_;
    bool granted_ = false;
    std::uint32_t window_ = 0;
    std::uint32_t activeWindowAtom_ = 0;
    // The other prompt this one last gave way to, watched until its window
    // goes: it may keep the keyboard after the focus has moved on.
    std::uint32_t other_ = 0;
};

} // namespace platform::qt
