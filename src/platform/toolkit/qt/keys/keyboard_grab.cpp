#include "platform/toolkit/qt/keys/keyboard_grab.h"

#include "platform/toolkit/qt/desktop/xcb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform::qt {
namespace {

xcb_window_t inputFocus(xcb_connection_t* connection) {
    const auto reply =
        owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return reply ? reply->focus : XCB_NONE;
}

xcb_get_property_cookie_t askWindowClass(xcb_connection_t* connection, xcb_window_t window) {
    return xcb_get_property(connection, false, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
}

// The window's WM_CLASS, instance and class name; empty for a window that
// has none or is gone.
std::string windowClass(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    const auto reply = owned(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->format != 8) {
        return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// True when the window still exists and its unmapping and end are now
// reported to this client.
bool watchStructure(xcb_connection_t* connection, xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
    return error == nullptr;
}

} // namespace

KeyboardGrab::KeyboardGrab(QWidget& dialog, std::function<void(bool)> held)
    : dialog_(dialog), held_(std::move(held)) {
    reconsider_.setSingleShot(true);
    reconsider_.setInterval(0);
    QObject::connect(&reconsider_, &QTimer::timeout, this, [this] { reconsider(); });
    retry_.setInterval(200);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { reconsider(); });
}

void KeyboardGrab::watch() {
    granted_ = false;
    other_ = XCB_NONE;
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    window_ = static_cast<std::uint32_t>(dialog_.winId());
    dialog_.windowHandle()->installEventFilter(this);
    // Qt already has the root window's property changes sent, among them
    // the window manager's news of which window is active.
    activeWindowAtom_ = atomNamed(connection, "_NET_ACTIVE_WINDOW");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool KeyboardGrab::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Expose || event->type() == QEvent::WindowActivate) {
        reconsider();
    } else if (event->type() == QEvent::Hide && granted_) {
        // Unmapping ends the grab.
        granted_ = false;
        tell(false);
    }
    return false;
}

// The moments the keyboard may be this window's to take: its own focus
// changes (not those that grabs cause), the window manager's news of the
// active window, and the end of the prompt this one last gave way to, which
// may hold the keyboard still.
bool KeyboardGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->event == window_ && (focus->mode == XCB_NOTIFY_MODE_NORMAL ||
                                        focus->mode == XCB_NOTIFY_MODE_WHILE_GRABBED)) {
            reconsider_.start();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom ==
            activeWindowAtom_) {
            reconsider_.start();
        }
        break;
    case XCB_UNMAP_NOTIFY:
        otherEnded(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
        break;
    case XCB_DESTROY_NOTIFY:
        otherEnded(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        break;
    default:
        break;
    }
    return false;
}

void KeyboardGrab::otherEnded(std::uint32_t window) {
    if (window == other_) {
        other_ = XCB_NONE;
        reconsider_.start();
    }
}

void KeyboardGrab::reconsider() {
    if (!dialog_.windowHandle()->isExposed()) {
        retry_.stop();
        return;
    }
    const xcb_window_t focus = inputFocus(x11Connection());
    if (isAnotherPrompt(focus)) {
        yieldTo(focus);
    } else {
        grab();
    }
}

void KeyboardGrab::grab() {
    if (!granted_ && dialog_.windowHandle()->setKeyboardGrabEnabled(true)) {
        granted_ = true;
        tell(true);
    }
    if (granted_) {
        retry_.stop();
    } else if (!retry_.isActive()) {
        retry_.start();
    }
}

void KeyboardGrab::tell(bool held) {
    if (held_) {
        held_(held);
    }
}

void KeyboardGrab::yieldTo(std::uint32_t prompt) {
    retry_.stop();
    if (granted_) {
        dialog_.windowHandle()->setKeyboardGrabEnabled(false);
        granted_ = false;
        tell(false);
    }
    if (prompt == other_) {
        return;
    }
    other_ = prompt;
    // Gone before it was watched, or the focus moved on meanwhile: look again.
    xcb_connection_t* connection = x11Connection();
    if (!watchStructure(connection, prompt) || inputFocus(connection) != prompt) {
        reconsider_.start();
    }
}

// Another prompt of this program: another window of this window's class.
bool KeyboardGrab::isAnotherPrompt(std::uint32_t window) {
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == window_) {
        return false;
    }
    xcb_connection_t* connection = x11Connection();
    const xcb_get_property_cookie_t own = askWindowClass(connection, window_);
    const xcb_get_property_cookie_t other = askWindowClass(connection, window);
    const std::string ownClass = windowClass(connection, own);
    return !ownClass.empty() && windowClass(connection, other) == ownClass;
}

} // namespace platform::qt
