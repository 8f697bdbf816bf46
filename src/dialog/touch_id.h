// Whether to offer the fingerprint hint: the machine can use its reader, but
// sudo is not yet set up for it.
#pragma once

#include <string_view>

inline constexpr std::string_view sudoLocalPath = "/etc/pam.d/sudo_local";

// The file is fixed at run time; tests name a fixture.
bool shouldOfferTouchIDHint(std::string_view pamFile = sudoLocalPath);
// True when the file has a line, not a comment, that names pam_tid.so.
bool isTouchIDEnabledForSudo(std::string_view pamFile = sudoLocalPath);
