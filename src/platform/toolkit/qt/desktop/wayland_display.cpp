/*
 * Asks Qt's application object for its Wayland display, or gives null where Qt offers no such
 * interface.
 */
#include "platform/toolkit/qt/desktop/wayland_display.h"

#include <QGuiApplication>

namespace platform::qt {

wl_display* waylandDisplay() {
    auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland != nullptr ? wayland->display() : nullptr;
}

} // namespace platform::qt
