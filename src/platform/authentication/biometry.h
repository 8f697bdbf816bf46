// Whether the machine can authenticate its user by biometrics, and by which
// kind. The implementation is chosen by the build (the fingerprint daemon on
// the system bus in the program, a recording stand-in in the tests). Every
// question answers in bounded time; "cannot tell" reads as "cannot evaluate".
// Finding out may take the platform a while, so it starts at once, beside the
// rest of start-up, and a context takes the answer.
#pragma once

#include <functional>
#include <memory>

namespace platform {

enum class AuthenticationPolicy { deviceOwnerAuthenticationWithBiometrics = 1 };
enum class BiometryType { none = 0, touchID = 1, faceID = 2, opticID = 4 };

// First thing in the process: starts finding out what a context will answer.
// A context asked without it starts the question then.
void startBiometryQuery();

// Whether a context asked now answers at once: the answer is in, or the
// time to wait for it is over.
bool isBiometryAnswerKnown();

// Calls `answered` once, as soon as the answer is in, if it comes while a
// context would still wait for it; never when it comes later or not at all.
// It is called on the query's own thread (or at once, on the caller's, when
// the answer is in already), so it must only hand the work on.
void whenBiometryAnswered(std::function<void()> answered);

class AuthenticationContext {
  public:
    virtual ~AuthenticationContext() = default;
    static std::unique_ptr<AuthenticationContext> init();
    virtual bool canEvaluatePolicy(AuthenticationPolicy policy) = 0;
    virtual BiometryType biometryType() = 0;
};

} // namespace platform
