/*
 * Decides whether the fingerprint hint is worth showing: biometry must be usable and of the Touch
 * ID kind, and neither the sudo_local file nor sudo's PAM stack may already enable it. The
 * biometry question comes first and may wait for its answer up to a deadline; the PAM files are
 * read only if it succeeds. The two functions about the decision pass on to the same biometry
 * query, so that a caller can avoid that wait.
 */
#include "dialog/touch_id.h"

#include "platform/authentication/biometry.h"
#include "platform/authentication/pam_config.h"
#include "platform/foundation/files/file_text.h"
#include "platform/foundation/text/text.h"

#include <string>
#include <utility>

namespace {

constexpr std::string_view commentMarker = "#";
constexpr std::string_view moduleName = "pam_tid.so";
// On Linux, fingerprints are turned on for sudo in its own PAM stack (Debian's
// pam-auth-update puts the rule into common-auth, which sudo includes).
constexpr std::string_view sudoService = "sudo";
constexpr std::string_view fingerprintModule = "pam_fprintd.so";

bool sudoLocalNamesModule(std::string_view pamFile) {
    const auto text = platform::contentsOfFileAsText(std::string(pamFile));
    if (!text) {
        return false;
    }
    for (const std::string& line : platform::nonEmptyLines(*text)) {
        // Trimmed before the marker test, so that an indented "  # auth sufficient pam_tid.so"
        // still counts as a comment.
        const std::string trimmed = platform::trimmingInlineWhitespace(line);
        if (trimmed.starts_with(commentMarker)) {
            continue;
        }
        if (platform::containsString(trimmed, moduleName)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool shouldOfferTouchIDHint(std::string_view pamFile, std::string_view pamDirectory) {
    auto context = platform::AuthenticationContext::init();
    if (!context->canEvaluatePolicy(
            platform::AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics)) {
        return false;
    }
    // Must follow canEvaluatePolicy on the same context, since the type reads as none until a
    // policy has been evaluated.
    const platform::BiometryType type = context->biometryType();
    context.reset();
    if (type != platform::BiometryType::touchID) {
        return false;
    }
    return !isTouchIDEnabledForSudo(pamFile, pamDirectory);
}

bool isTouchIDEnabledForSudo(std::string_view pamFile, std::string_view pamDirectory) {
    // One setup is enough, so the PAM stack is read only when the first file does not name its
    // module.
    return sudoLocalNamesModule(pamFile) ||
           platform::authStackHasModule(pamDirectory, sudoService, fingerprintModule);
}

bool isTouchIDHintDecided() {
    return platform::isBiometryAnswerKnown();
}

void whenTouchIDHintDecided(std::function<void()> decided) {
    platform::whenBiometryAnswered(std::move(decided));
}
