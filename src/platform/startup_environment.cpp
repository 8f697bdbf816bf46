#include "platform/startup_environment.h"

#include "platform/environment.h"
#include "platform/file_status.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// The libraries below the dialog would otherwise leave things behind: without
// a session bus address, libdbus autolaunches a bus daemon (and records it in
// ~/.dbus) for the accessibility bridge; without a usable XDG_RUNTIME_DIR, the
// toolkit creates one in the temporary directory. A run keeps to what exists.
void startNothingAndCreateNothing() {
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR").value_or("");
    const bool runtimeUsable = !runtime.empty() && isDirectory(runtime);
    if (!runtimeUsable) {
        unsetenv("XDG_RUNTIME_DIR");
    }
    // Where the fallback runtime directory would go; /dev/null holds no folder.
    setenv("TMPDIR", "/dev/null", 1);
    const bool userBusExists = runtimeUsable && pathExists(runtime + "/bus");
    if (!environmentValue("DBUS_SESSION_BUS_ADDRESS") && !userBusExists) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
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

} // namespace

void prepareStartupEnvironment() {
    startNothingAndCreateNothing();
    composeKeysInProcess();
    nameTheWindowByItsDesktopEntry();
    drawInSharedMemoryOnWayland();
    drawNoQtWindowFrames();
}

} // namespace platform
