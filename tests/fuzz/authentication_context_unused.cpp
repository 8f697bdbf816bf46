// Link-only: touch_id.cpp also holds shouldOfferTouchIDHint, which asks the
// biometry, and the linker wants a definition for it. The sudo PAM fuzzer
// never calls it. Should anything ever ask, the answer is "cannot evaluate",
// the safe reading of "cannot tell".
#include "platform/biometry.h"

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
