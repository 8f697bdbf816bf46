// The desktop's preferred colour scheme. The implementation is chosen by the
// build (the desktop portal on the session bus). Asking may take the desktop
// a moment, so the question starts with the process, beside the rest of
// start-up, and the toolkit takes the answer when it sets its colours.
#pragma once

#include <chrono>

namespace platform {

// As the desktop publishes it; "no preference" also stands for "unknown".
enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

// From main, after the environment is set: starts finding out.
void startColorSchemeQuery();

// The answer, waiting for it at most the given time; noPreference when it
// has not come by then, or when the question was never started.
ColorScheme desktopColorScheme(std::chrono::milliseconds wait);

} // namespace platform
