// Asks the fingerprint query as the program does: started first thing, then
// answered through a context, after a pause that stands for the toolkit's
// start-up (the argument, in milliseconds; none by default), during which,
// with a second argument "churn", the main thread keeps changing the
// environment as a toolkit's start-up does. Writes
// "<can evaluate> <biometry type> <µs to the answer> <µs the context waited>"
// as numbers on one line. With the argument "told" it asks as the dialog
// does, without waiting: whether the answer was known at once, whether it
// was told of the answer (waiting for that up to two seconds, well past the
// query's deadline), and the answer then, "<known> <told> <can evaluate>".
// Nothing else is set up, so anything the query wrote to standard error
// would show there.
#include "platform/authentication/biometry.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Adds variables, each one making the environment's array grow and move,
// and takes them out again, until the pause is over.
void churnEnvironment(Clock::time_point until) {
    constexpr int added = 512;
    while (Clock::now() < until) {
        for (int i = 0; i < added; ++i) {
            setenv(("TAMSEL_PROBE_CHURN_" + std::to_string(i)).c_str(), "1", 1);
        }
        for (int i = 0; i < added; ++i) {
            unsetenv(("TAMSEL_PROBE_CHURN_" + std::to_string(i)).c_str());
        }
    }
}

long long microsecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

int toldProbe() {
    platform::startBiometryQuery();
    const bool known = platform::isBiometryAnswerKnown();
    std::mutex mutex;
    std::condition_variable toldOfIt;
    bool told = false;
    platform::whenBiometryAnswered([&] {
        const std::lock_guard lock(mutex);
        told = true;
        toldOfIt.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        toldOfIt.wait_for(lock, std::chrono::seconds(2), [&] { return told; });
    }
    auto context = platform::AuthenticationContext::init();
    const bool canEvaluate = context->canEvaluatePolicy(
        platform::AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics);
    const std::lock_guard lock(mutex);
    std::printf("%d %d %d\n", known ? 1 : 0, told ? 1 : 0, canEvaluate ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "told") {
        return toldProbe();
    }
    const Clock::time_point start = Clock::now();
    platform::startBiometryQuery();
    const auto pause = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 0);
    if (argc > 2 && std::string_view(argv[2]) == "churn") {
        churnEnvironment(start + pause);
    } else {
        std::this_thread::sleep_for(pause);
    }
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
