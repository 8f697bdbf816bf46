#include "dialog/touch_id.h"

#include "platform/biometry.h"
#include "platform/file_text.h"
#include "platform/text.h"

#include <string>

namespace {

constexpr std::string_view commentMarker = "#";
constexpr std::string_view moduleName = "pam_tid.so";

} // namespace

bool shouldOfferTouchIDHint(std::string_view pamFile) {
    auto context = platform::AuthenticationContext::init();
    if (!context->canEvaluatePolicy(
            platform::AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics)) {
        return false;
    }
    const platform::BiometryType type = context->biometryType();
    context.reset();
    if (type != platform::BiometryType::touchID) {
        return false;
    }
    return !isTouchIDEnabledForSudo(pamFile);
}

bool isTouchIDEnabledForSudo(std::string_view pamFile) {
    const auto text = platform::contentsOfFileAsText(std::string(pamFile));
    if (!text) {
        return false;
    }
    for (const std::string& line : platform::nonEmptyLines(*text)) {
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
