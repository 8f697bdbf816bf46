// Qt before 6.5 names the display only through its platform interface.
#include "platform/toolkit/qt/desktop/wayland_display.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

namespace platform::qt {

wl_display* waylandDisplay() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return nullptr;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr
               ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
}

} // namespace platform::qt
