// Whether to offer the fingerprint hint: the machine can use its reader, but
// sudo is not yet set up for it.
#pragma once

#include <functional>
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

// The fingerprint service is a daemon of its own, which may be starting,
// busy or hung, so the dialog does not wait for it: true when
// shouldOfferTouchIDHint answers at once, because the service has answered
// or the time to wait for it is over.
bool isTouchIDHintDecided();
// Calls `decided` once the service's answer comes in, if it comes while it
// still counts; from any thread, so it must only hand the work on.
void whenTouchIDHintDecided(std::function<void()> decided);
