// The desktop's appearance settings: its preferred colour scheme and, on
// GNOME, its interface font. The implementation is chosen by the build (the
// desktop portal on the session bus). Asking may take the desktop a moment,
// so the question starts with the process, beside the rest of start-up, and
// the toolkit takes the answer when it sets its colours and font.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// As the desktop publishes it; "no preference" also stands for "unknown".
enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

struct DesktopAppearance {
    ColorScheme colorScheme = ColorScheme::noPreference;
    // GNOME's interface font as GNOME names it ("Cantarell 11"), when published.
    std::optional<std::string> interfaceFont;
};

// From main, after the environment is set: starts finding out.
void startAppearanceQuery();

// The answer, waiting for it at most the given time; nothing known when it
// has not come by then, or when the question was never started.
DesktopAppearance desktopAppearance(std::chrono::milliseconds wait);

// True while the question is out: asked, and neither answered nor past its
// deadline (by which it always ends).
bool appearanceAwaited();

} // namespace platform
