// Whether the machine can authenticate its user by biometrics, and by which
// kind. The implementation is chosen by the build (the fingerprint daemon on
// the system bus in the program, a recording stand-in in the tests). Every
// question answers in bounded time; "cannot tell" reads as "cannot evaluate".
#pragma once

#include <memory>

namespace platform {

enum class AuthenticationPolicy { deviceOwnerAuthenticationWithBiometrics = 1 };
enum class BiometryType { none = 0, touchID = 1, faceID = 2, opticID = 4 };

class AuthenticationContext {
  public:
    virtual ~AuthenticationContext() = default;
    static std::unique_ptr<AuthenticationContext> init();
    virtual bool canEvaluatePolicy(AuthenticationPolicy policy) = 0;
    virtual BiometryType biometryType() = 0;
};

} // namespace platform
