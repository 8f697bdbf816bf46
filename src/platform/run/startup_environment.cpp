#include "platform/run/startup_environment.h"

#include "platform/dbus/dbus_call.h"
#include "platform/foundation/files/file_status.h"
#include "platform/foundation/settings/environment.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace platform {
namespace {

// For a bus address other than a socket's, libdbus starts a process: the
// address's command ("unixexec:"), or a bus daemon ("autolaunch:", recorded
// in ~/.dbus), as it does without a session bus address at all. The toolkit's
// accessibility bridge connects to AT_SPI_BUS_ADDRESS when it is set, else
// asks the session bus.
void connectToBusSocketsOnly(bool userBusExists) {
    const std::optional<std::string> sessionBus = environmentValue("DBUS_SESSION_BUS_ADDRESS");
    if (sessionBus ? !dbus::isSocketAddress(*sessionBus) : !userBusExists) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    const std::optional<std::string> accessibilityBus = environmentValue("AT_SPI_BUS_ADDRESS");
    if (accessibilityBus && !dbus::isSocketAddress(*accessibilityBus)) {
        unsetenv("AT_SPI_BUS_ADDRESS");
    }
}

// The libraries below the dialog would otherwise leave things behind: a bus
// daemon or a bus address's command, started for the accessibility bridge;
// without a usable XDG_RUNTIME_DIR, the toolkit creates one in the temporary
// directory. A run keeps to what exists.
void startNothingAndCreateNothing() {
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR").value_or("");
    const bool runtimeUsable = !runtime.empty() && isDirectory(runtime);
    if (!runtimeUsable) {
        unsetenv("XDG_RUNTIME_DIR");
    }
    // Where the fallback runtime directory would go; /dev/null holds no folder.
    setenv("TMPDIR", "/dev/null", 1);
    connectToBusSocketsOnly(runtimeUsable && pathExists(runtime + "/bus"));
}

// Keys go to the password field directly, composed in process (dead keys and
// compose sequences from the keyboard's own tables). Any other input context
// hands the field's text to another process: an input method (ibus, fcitx)
// over D-Bus, or the Wayland compositor's text-input, which Qt feeds the
// field's whole text after every key although it is a password. Qt's Wayland
// context also crashes on a seat without a keyboard.
void composeKeysInProcess() {
    setenv("QT_IM_MODULE", "compose", 1);
    unsetenv("QT_IM_MODULES");
}

// The X11 instance name would follow it instead of the desktop entry.
void nameTheWindowByItsDesktopEntry() {
    unsetenv("RESOURCE_NAME");
}

// The dialog draws on the CPU: on Wayland its windows are shared-memory
// buffers. Qt's EGL integration would load Mesa and LLVM (some 30 libraries,
// 50 MiB) and take longer to show the first frame. Qt has no other way to
// turn it off; an integration of no name leaves none.
void drawInSharedMemoryOnWayland() {
    setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 1);
}

// Qt's own title bar, which Qt 6.8 would draw with the integration above
// (Qt 6.4 does not), is left to the dialog: where the compositor draws no
// frame, the dialog draws its title bar itself, the same on every Qt.
void drawNoQtWindowFrames() {
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
}

std::optional<std::string>& startupId() {
    static std::optional<std::string> id;
    return id;
}

// The caller's startup id, kept before Qt's X11 platform takes it from the
// environment: the window carries it. Qt's Wayland platform reads the
// activation token from XDG_ACTIVATION_TOKEN alone, where callers built on
// GLib hand it over as DESKTOP_STARTUP_ID; the token stays in the
// environment until the window asks for activation with it, after its first
// frame, and Qt takes it out then.
void keepTheCallersStartupId() {
    startupId() = environmentValue("DESKTOP_STARTUP_ID");
    if (startupId() && startupId()->empty()) {
        startupId().reset();
    }
    if (environmentValue("XDG_ACTIVATION_TOKEN").value_or("").empty() && startupId()) {
        setenv("XDG_ACTIVATION_TOKEN", startupId()->c_str(), 1);
    }
}

} // namespace

void prepareStartupEnvironment() {
    startNothingAndCreateNothing();
    composeKeysInProcess();
    nameTheWindowByItsDesktopEntry();
    drawInSharedMemoryOnWayland();
    drawNoQtWindowFrames();
    keepTheCallersStartupId();
}

std::optional<std::string> callerStartupId() {
    return startupId();
}

} // namespace platform
