#include "platform/toolkit/qt/window/placement.h"

#include "platform/toolkit/qt/desktop/xcb.h"

#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::qt {
namespace {

// The window manager answers at once; one that does not costs no more than
// this, and the window is then placed as if it had no frame.
constexpr std::chrono::milliseconds frameAnswerWait{100};

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

ReplyPointer<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                                xcb_atom_t name, xcb_atom_t type) {
    return {xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr),
            &std::free};
}

bool managerRuns(xcb_connection_t* connection, xcb_window_t root) {
    const auto check = property(connection, root, atomNamed(connection, "_NET_SUPPORTING_WM_CHECK"),
                                XCB_ATOM_WINDOW);
    return check && xcb_get_property_value_length(check.get()) == 4;
}

bool managerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t wanted) {
    const auto supported =
        property(connection, root, atomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (!supported || supported->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// Ends the wait when the window manager has set the window's extents.
class ExtentsWatch final : public QAbstractNativeEventFilter {
  public:
    ExtentsWatch(xcb_window_t window, xcb_atom_t extents) : window_(window), extents_(extents) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            if (change->window == window_ && change->atom == extents_) {
                loop.quit();
            }
        }
        return false;
    }

    QEventLoop loop;

  private:
    xcb_window_t window_;
    xcb_atom_t extents_;
};

// The frame the window manager will draw round the window, asked before the
// window is mapped: none where no window manager runs, nothing where one
// runs that does not tell.
std::optional<FrameExtents> frameExtents(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t request = atomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    if (!managerRuns(connection, root)) {
        return FrameExtents{};
    }
    if (!managerSupports(connection, root, request)) {
        return std::nullopt;
    }
    ExtentsWatch watch(window, extents);
    qApp->installNativeEventFilter(&watch);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    auto reply = property(connection, window, extents, XCB_ATOM_CARDINAL);
    if (!reply || xcb_get_property_value_length(reply.get()) < 16) {
        QTimer::singleShot(frameAnswerWait, &watch.loop, &QEventLoop::quit);
        watch.loop.exec(QEventLoop::ExcludeUserInputEvents);
        reply = property(connection, window, extents, XCB_ATOM_CARDINAL);
    }
    qApp->removeNativeEventFilter(&watch);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) {
        return std::nullopt;
    }
    std::array<uint32_t, 4> sides{};
    std::memcpy(sides.data(), xcb_get_property_value(reply.get()), sizeof sides);
    return FrameExtents{int(sides[0]), int(sides[1]), int(sides[2]), int(sides[3])};
}

} // namespace

void placeInTheMiddle(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    window.adjustSize();
    const std::optional<FrameExtents> extents =
        frameExtents(connection, xcb_window_t(window.winId()));
    if (!extents) {
        // Left to the window manager, which knows its frame: no position of
        // Qt's guess (Qt would place it by a frame 40 pixels high).
        window.setAttribute(Qt::WA_Moved);
        return;
    }
    const FrameExtents& frame = *extents;
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    const QRect area =
        (screen != nullptr ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    const int width = window.width() + frame.left + frame.right;
    const int height = window.height() + frame.top + frame.bottom;
    // The window's own corner, inside the frame, where the window manager
    // keeps it. Placed by the frame's corner, Qt would take off the frame as
    // it last read it, which can be from before the window manager answered:
    // none, so the window would sit a frame's width off the middle.
    const QPoint corner(area.x() + (area.width() - width) / 2 + frame.left,
                        area.y() + (area.height() - height) / 2 + frame.top);
    window.setGeometry(QRect(corner, window.size()));
}

} // namespace platform::qt
