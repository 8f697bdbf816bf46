// What the dialog asks the X server directly, where Qt has no question for
// it. Every answer is "unknown" (nothing) where the display is not X11.
#pragma once

#include <optional>

namespace platform::qt {

// Caps Lock's state now, without waiting for a key event.
std::optional<bool> displayCapsLock();

} // namespace platform::qt
