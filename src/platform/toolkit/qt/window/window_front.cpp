#include "platform/toolkit/qt/window/window_front.h"

#include "platform/run/startup_environment.h"
#include "platform/toolkit/qt/desktop/application.h"
#include "platform/toolkit/qt/desktop/x11.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace platform::qt {
namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

WindowFront::WindowFront(QWidget& dialog) : dialog_(dialog) {}

void WindowFront::show(bool activates) {
    const WId window = dialog_.winId();
    const bool x11 = onX11();
    if (const auto id = callerStartupId(); id && x11) {
        setStartupId(window, *id);
    }
    // Qt takes the token from XDG_ACTIVATION_TOKEN as it asks. Qt 6.8 asks
    // as the window shows, before its first frame, unless the window carries
    // Qt's own mark of a window that shows without activating.
    activateWhenDrawn_ = activates && !x11;
    if (activateWhenDrawn_) {
        dialog_.windowHandle()->setProperty("_q_showWithoutActivating", true);
        dialog_.windowHandle()->installEventFilter(this);
    }
    dialog_.show();
    if (activates && x11) {
        QtApplication::bringToFront(dialog_);
    }
}

// The first exposure draws the first frame and hands it to the compositor
// as it is handled; the request, queued behind it, follows the frame.
bool WindowFront::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && activateWhenDrawn_ &&
        static_cast<QWindow*>(watched)->isExposed()) {
        activateWhenDrawn_ = false;
        watched->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this, [this] { QtApplication::bringToFront(dialog_); }, Qt::QueuedConnection);
    }
    return false;
}

void WindowFront::keepAbove(bool held) {
    QWindow* window = dialog_.windowHandle();
    if (!onX11() || window == nullptr) {
        return;
    }
    // On the window itself: the widget's setWindowFlags would hide and
    // show it again, and the hiding would end the grab.
    window->setFlag(Qt::WindowStaysOnTopHint, held);
    dialog_.overrideWindowFlags(window->flags());
}

} // namespace platform::qt
