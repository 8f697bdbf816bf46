/*
 * Answers the platform's biometry questions from one script shared by the whole test program, and
 * logs each call first. A context logs its making and its release too, so a test can see how long
 * its caller holds one.
 */
#include "call_log.h"
#include "standins.h"

namespace standin {
BiometryScript& biometry() {
    static BiometryScript script;
    return script;
}
} // namespace standin

namespace {

class RecordingContext : public platform::AuthenticationContext {
  public:
    RecordingContext() { recordCall("AuthenticationContext init"); }
    ~RecordingContext() override { recordCall("~AuthenticationContext"); }
    bool canEvaluatePolicy(platform::AuthenticationPolicy policy) override {
        recordCall("canEvaluatePolicy(" + std::to_string(static_cast<int>(policy)) + ")");
        return standin::biometry().canEvaluate;
    }
    platform::BiometryType biometryType() override {
        recordCall("biometryType");
        return standin::biometry().type;
    }
};

} // namespace

std::unique_ptr<platform::AuthenticationContext> platform::AuthenticationContext::init() {
    return std::make_unique<RecordingContext>();
}

bool platform::isBiometryAnswerKnown() {
    recordCall("isBiometryAnswerKnown");
    return true;
}

// The callback is dropped and will not run; a caller that relies on isBiometryAnswerKnown, true
// here, has nothing to wait for.
void platform::whenBiometryAnswered(std::function<void()>) {
    recordCall("whenBiometryAnswered");
}
