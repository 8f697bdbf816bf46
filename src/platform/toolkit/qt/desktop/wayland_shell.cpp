#include "platform/toolkit/qt/desktop/wayland_shell.h"

#include "platform/toolkit/qt/desktop/wayland_display.h"

#include "gtk-shell-client-protocol.h"
#include "server-decoration-client-protocol.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>
#include <optional>

namespace platform::qt {
namespace {

// The compositor's globals that matter here, read once on a queue of our
// own, so that Qt's event thread dispatches none of them.
struct Globals {
    wl_event_queue* queue = nullptr;
    bool decorationManager = false;
    // KDE's protocol tells whether frames are drawn at all.
    std::optional<uint32_t> kdeDefaultMode;
    gtk_shell1* gtkShell = nullptr;
};

void noteDefaultMode(void* data, org_kde_kwin_server_decoration_manager*, uint32_t mode) {
    static_cast<Globals*>(data)->kdeDefaultMode = mode;
}

constexpr org_kde_kwin_server_decoration_manager_listener kdeListener{noteDefaultMode};

void noteGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        globals.decorationManager = true;
    } else if (std::strcmp(interface, org_kde_kwin_server_decoration_manager_interface.name) == 0) {
        org_kde_kwin_server_decoration_manager_add_listener(
            static_cast<org_kde_kwin_server_decoration_manager*>(wl_registry_bind(
                registry, name, &org_kde_kwin_server_decoration_manager_interface, 1)),
            &kdeListener, &globals);
    } else if (std::strcmp(interface, gtk_shell1_interface.name) == 0) {
        globals.gtkShell =
            static_cast<gtk_shell1*>(wl_registry_bind(registry, name, &gtk_shell1_interface, 1));
    }
}

void ignoreGlobalRemoved(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener registryListener{noteGlobal, ignoreGlobalRemoved};

QPlatformNativeInterface* waylandInterface() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return nullptr;
    }
    return QGuiApplication::platformNativeInterface();
}

Globals readGlobals() {
    Globals globals;
    wl_display* display = waylandDisplay();
    if (display == nullptr) {
        return globals;
    }
    globals.queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), globals.queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &registryListener, &globals);
    // The globals, then the events of those bound.
    wl_display_roundtrip_queue(display, globals.queue);
    wl_display_roundtrip_queue(display, globals.queue);
    // The registry stays: the shell bound from it lives as long as the program.
    return globals;
}

// Read at the first question, once the application has connected.
const Globals& globals() {
    static const Globals read = readGlobals();
    return read;
}

} // namespace

bool compositorDrawsFrames() {
    if (waylandInterface() == nullptr) {
        return true;
    }
    const Globals& offered = globals();
    return offered.decorationManager &&
           offered.kdeDefaultMode.value_or(ORG_KDE_KWIN_SERVER_DECORATION_MANAGER_MODE_SERVER) ==
               ORG_KDE_KWIN_SERVER_DECORATION_MANAGER_MODE_SERVER;
}

void placeAsDialog(QWidget& window) {
    gtk_shell1* shell = waylandInterface() != nullptr ? globals().gtkShell : nullptr;
    QWindow* handle = window.windowHandle();
    if (shell == nullptr || handle == nullptr) {
        return;
    }
    auto* surface =
        static_cast<wl_surface*>(waylandInterface()->nativeResourceForWindow("surface", handle));
    if (surface == nullptr) {
        return;
    }
    // Once for each surface, as the protocol allows: Qt makes a new one each
    // time it shows the window. The compositor forgets it with the surface.
    gtk_surface1* dialog = gtk_shell1_get_gtk_surface(shell, surface);
    gtk_surface1_set_modal(dialog);
    wl_display_flush(waylandDisplay());
}

} // namespace platform::qt
