// Biometry on Linux: the fingerprint daemon, fprintd, on the system bus. The
// machine "can evaluate" when fprintd has a default reader and the running
// user has at least one finger enrolled on it. Every failure on the way (no
// bus, no daemon, no reader, no prints, a refusal) answers "cannot evaluate".
//
// fprintd exits when idle, so before a sudo prompt the bus usually has to
// start it. The question is therefore asked on a thread of its own from the
// start of the process, beside the toolkit's start-up, and a context takes
// its answer, waiting at most until a fixed deadline after the question
// began; later, the answer is "cannot evaluate". A bus or daemon that never
// answers costs nothing more: the thread is left behind and ends with the
// process. It touches nothing of Qt and writes nothing.
#include "platform/biometry.h"

#include "platform/dbus_call.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

using dbus::call;
using dbus::Clock;
using dbus::Connection;
using dbus::Message;
using dbus::privateBus;
using dbus::processStart;

constexpr const char* fprintService = "net.reactivated.Fprint";
constexpr const char* managerPath = "/net/reactivated/Fprint/Manager";
constexpr const char* managerInterface = "net.reactivated.Fprint.Manager";
constexpr const char* deviceInterface = "net.reactivated.Fprint.Device";
// Where libdbus looks when DBUS_SYSTEM_BUS_ADDRESS is not set.
constexpr const char* defaultSystemBusAddress = "unix:path=/var/run/dbus/system_bus_socket";

// The last moment a context waits for the answer, after the process started:
// a bus or daemon that never answers must leave the dialog typing-ready
// within 300 ms of the launch, and the dialog needs a little time to show.
constexpr std::chrono::milliseconds answerDeadline{280};

// The system bus's address, read before the query's thread starts: the
// query's thread reads no environment at all, so it stays safe even if a
// library changes a variable while it runs.
std::string systemBusAddress() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address != nullptr ? address : defaultSystemBusAddress;
}

Message methodCall(const char* path, const char* interface, const char* method) {
    return Message(dbus_message_new_method_call(fprintService, path, interface, method));
}

std::optional<std::string> defaultDevice(DBusConnection* bus, Clock::time_point deadline) {
    const Message reply =
        call(bus, methodCall(managerPath, managerInterface, "GetDefaultDevice"), deadline);
    const char* path = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &path,
                                         DBUS_TYPE_INVALID)) {
        return std::nullopt;
    }
    return path;
}

// The empty user name asks for the caller's own prints: fprintd takes the
// caller's account from the bus ($USER is whatever the caller set). A lookup
// of our own would run the name-service modules on this thread, and some
// (systemd's, SSSD's) read the environment. fprintd answers NoEnrolledPrints
// rather than an empty list for a user without prints; both, like any other
// error, mean no finger.
bool hasEnrolledFinger(DBusConnection* bus, const std::string& device, Clock::time_point deadline) {
    const Message request = methodCall(device.c_str(), deviceInterface, "ListEnrolledFingers");
    const char* name = "";
    if (!request ||
        !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        return false;
    }
    const Message reply = call(bus, request, deadline);
    if (!reply || !dbus_message_has_signature(reply.get(), "as")) {
        return false;
    }
    DBusMessageIter fingers;
    dbus_message_iter_init(reply.get(), &fingers);
    return dbus_message_iter_get_element_count(&fingers) > 0;
}

bool runningUserHasEnrolledFinger(const std::string& address, Clock::time_point deadline) {
    const Connection bus = privateBus(address, deadline);
    if (!bus) {
        return false;
    }
    const std::optional<std::string> device = defaultDevice(bus.get(), deadline);
    return device && hasEnrolledFinger(bus.get(), *device, deadline);
}

// The question in flight. Only the main thread starts, replaces and reads
// it; the promise behind the answer is all that the query's thread holds.
struct Query {
    std::shared_future<bool> answer;
    Clock::time_point deadline;
};

std::optional<Query>& currentQuery() {
    static std::optional<Query> query;
    return query;
}

std::shared_future<bool> answered(bool canEvaluate) {
    std::promise<bool> promise;
    promise.set_value(canEvaluate);
    return promise.get_future().share();
}

Query startedQuery() {
    const Clock::time_point deadline = processStart() + answerDeadline;
    const auto answer = dbus::askOnThread<bool>([address = systemBusAddress(), deadline] {
        return runningUserHasEnrolledFinger(address, deadline);
    });
    // Without a thread to ask with, the machine cannot evaluate.
    return {answer.value_or(answered(false)), deadline};
}

bool answerByDeadline(const Query& query) {
    return query.answer.wait_until(query.deadline) == std::future_status::ready &&
           query.answer.get();
}

class FprintdContext final : public AuthenticationContext {
  public:
    bool canEvaluatePolicy(AuthenticationPolicy policy) override {
        if (policy != AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics) {
            return false;
        }
        if (!currentQuery()) {
            startBiometryQuery();
        }
        canEvaluate_ = answerByDeadline(*currentQuery());
        return canEvaluate_;
    }

    // Known only once a policy has been evaluated, as on the Mac; a
    // fingerprint reader is what fprintd serves.
    BiometryType biometryType() override {
        return canEvaluate_ ? BiometryType::touchID : BiometryType::none;
    }

  private:
    bool canEvaluate_ = false;
};

} // namespace

void startBiometryQuery() {
    currentQuery() = startedQuery();
}

std::unique_ptr<AuthenticationContext> AuthenticationContext::init() {
    return std::make_unique<FprintdContext>();
}

} // namespace platform
