// Asks the fingerprint query once from a process that has no Qt application
// object, and writes "<can evaluate> <biometry type> <Qt messages>" as numbers
// on one line.
#include "platform/biometry.h"

#include <QtGlobal>

#include <cstdio>

namespace {

int qtMessages = 0;
void countQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {
    ++qtMessages;
}

} // namespace

int main() {
    qInstallMessageHandler(countQtMessage);
    auto context = platform::AuthenticationContext::init();
    const bool canEvaluate = context->canEvaluatePolicy(
        platform::AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics);
    const int type = static_cast<int>(context->biometryType());
    context.reset();
    std::printf("%d %d %d\n", canEvaluate ? 1 : 0, type, qtMessages);
    return 0;
}
