/*
 * Puts two direct requests to the X server over Qt's own connection. Both return early where
 * x11Connection gives none.
 */
#include "platform/toolkit/qt/desktop/x11.h"

#include "platform/toolkit/qt/desktop/xcb.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::qt {
namespace {} // namespace

std::optional<bool> displayCapsLock() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return std::nullopt;
    }
    // The root of the first screen; the modifier mask in the reply does not depend on the window
    // asked about.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const ReplyPointer<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr),
        &std::free);
    // A failed request leaves a null reply, which counts as unknown, not as off.
    if (!reply) {
        return std::nullopt;
    }
    return (reply->mask & XCB_MOD_MASK_LOCK) != 0;
}

void setStartupId(WId window, const std::string& id) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    // 8 is the width of an item in bits, so the length counts bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window),
                        atomNamed(connection, "_NET_STARTUP_ID"),
                        atomNamed(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(id.size()),
                        id.data());
}

} // namespace platform::qt
