// Qt's connection to the Wayland compositor.
#pragma once

struct wl_display;

namespace platform::qt {

// The display Qt's windows are on, or nothing where Qt is not on Wayland.
wl_display* waylandDisplay();

} // namespace platform::qt
