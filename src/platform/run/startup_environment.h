// The program's own changes to its environment, all in one place.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Sets and removes the variables that the libraries below the dialog read
// as they start. Called from main before the process has a second thread,
// and nothing changes the environment after it: setenv and putenv may move
// the array of variables (and free the old one) while getenv on another
// thread reads it, which crashes that thread or hands it freed memory.
void prepareStartupEnvironment();

// The startup notification id the caller handed over in DESKTOP_STARTUP_ID,
// as it was when prepareStartupEnvironment ran; nothing when none or empty.
std::optional<std::string> callerStartupId();

} // namespace platform
