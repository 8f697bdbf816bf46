// What the dialog asks the X server directly, where Qt has no question for
// it. Every answer is "unknown" (nothing) where the display is not X11.
#pragma once

#include <QWindow>

#include <optional>
#include <string>

namespace platform::qt {

// Caps Lock's state now, without waiting for a key event.
std::optional<bool> displayCapsLock();

// Names the startup notification that launched the window
// (_NET_STARTUP_ID), before it maps: the window manager ends that
// notification when the window shows, and weighs its time stamp, the
// user's action that started the caller, when it decides whether the new
// window may take the focus.
void setStartupId(WId window, const std::string& id);

} // namespace platform::qt
