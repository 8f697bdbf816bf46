/*
 * Takes the X11 keyboard grab for the dialog's window through an event filter, and tells the
 * callback when it is gained or lost. Exposure and activation lead to an attempt, and a refused
 * one starts the 200 ms timer, which repeats it.
 */
#include "platform/qt/keyboard_grab.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace platform::qt {

KeyboardGrab::KeyboardGrab(QWidget& dialog, std::function<void(bool)> held)
    : dialog_(dialog), held_(std::move(held)) {
    retry_.setInterval(200);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { tryGrab(); });
}

void KeyboardGrab::watch() {
    granted_ = false;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Asking for the id creates the native window; before that windowHandle() can be null.
        dialog_.winId();
        dialog_.windowHandle()->installEventFilter(this);
    }
}

bool KeyboardGrab::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Expose || event->type() == QEvent::WindowActivate) {
        tryGrab();
    } else if (event->type() == QEvent::Hide && granted_) {
        granted_ = false;
        held_(false);
    }
    return false;
}

void KeyboardGrab::tryGrab() {
    QWindow* window = dialog_.windowHandle();
    if (!granted_ && window->isExposed()) {
        granted_ = window->setKeyboardGrabEnabled(true);
        if (granted_) {
            held_(true);
        }
    }
    // Retrying a hidden window is pointless: its next exposure tries again.
    if (granted_ || !window->isExposed()) {
        retry_.stop();
    } else if (!retry_.isActive()) {
        retry_.start();
    }
}

} // namespace platform::qt
