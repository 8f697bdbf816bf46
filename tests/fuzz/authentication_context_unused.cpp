// Link-only: touch_id.cpp also holds shouldOfferTouchIDHint and the late
// hint's hooks, which ask the biometry, and the linker wants definitions for
// them. The sudo PAM fuzzer never calls them. Should anything ever ask, the
// answer is "cannot evaluate", the safe reading of "cannot tell".
#include "platform/authentication/biometry.h"

namespace {

class NoBiometry : public platform::AuthenticationContext {
  public:
    bool canEvaluatePolicy(platform::AuthenticationPolicy) override { return false; }
    platform::BiometryType biometryType() override { return platform::BiometryType::none; }
};

} // namespace

std::unique_ptr<platform::AuthenticationContext> platform::AuthenticationContext::init() {
    return std::make_unique<NoBiometry>();
}

// Known at once, as "cannot evaluate": nothing is ever told later.
bool platform::isBiometryAnswerKnown() {
    return true;
}

void platform::whenBiometryAnswered(std::function<void()>) {}
