// Asks the fingerprint query as the program does: started first thing, then
// answered through a context, after a pause that stands for the toolkit's
// start-up (the argument, in milliseconds; none by default). Writes
// "<can evaluate> <biometry type> <µs to the answer> <µs the context waited>"
// as numbers on one line. Nothing else is set up, so anything the query
// wrote to standard error would show there.
#include "platform/biometry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long microsecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    platform::startBiometryQuery();
    std::this_thread::sleep_for(std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 0));
    const Clock::time_point asked = Clock::now();
    auto context = platform::AuthenticationContext::init();
    const bool canEvaluate = context->canEvaluatePolicy(
        platform::AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics);
    const int type = static_cast<int>(context->biometryType());
    context.reset();
    std::printf("%d %d %lld %lld\n", canEvaluate ? 1 : 0, type, microsecondsSince(start),
                microsecondsSince(asked));
    return 0;
}
