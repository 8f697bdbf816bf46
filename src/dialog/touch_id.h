// Whether to offer the fingerprint hint: the machine can use its reader, but
// sudo is not yet set up for it.
#pragma once

#include <string_view>

inline constexpr std::string_view sudoLocalPath = "/etc/pam.d/sudo_local";
inline constexpr std::string_view pamDirectoryPath = "/etc/pam.d";

// The files are fixed at run time; tests name fixtures.
bool shouldOfferTouchIDHint(std::string_view pamFile = sudoLocalPath,
                            std::string_view pamDirectory = pamDirectoryPath);
// True when the file has a line, not a comment, that names pam_tid.so, or
// sudo's PAM stack has an auth rule with pam_fprintd.so.
bool isTouchIDEnabledForSudo(std::string_view pamFile = sudoLocalPath,
                             std::string_view pamDirectory = pamDirectoryPath);
