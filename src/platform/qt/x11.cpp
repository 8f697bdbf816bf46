/*
 * Reads Caps Lock from the X server with one pointer query over Qt's own xcb connection. The query
 * is a round trip, so the caller waits for the reply.
 */
#include "platform/qt/x11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::qt {
namespace {

xcb_connection_t* x11Connection() {
    // Null when the platform plugin isn't X11.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc, so they are released with free.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

std::optional<bool> displayCapsLock() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const ReplyPointer<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr),
        &std::free);
    if (!reply) {
        return std::nullopt;
    }
    // The reply's mask carries the modifier state along with the buttons.
    return (reply->mask & XCB_MOD_MASK_LOCK) != 0;
}

} // namespace platform::qt
