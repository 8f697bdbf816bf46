// Biometry on Linux: the fingerprint daemon, fprintd, on the system bus. The
// machine "can evaluate" when fprintd has a default reader and the running
// user has at least one finger enrolled on it. Every failure on the way (no
// bus, no daemon, no reader, no prints, a refusal) answers "cannot evaluate".
//
// fprintd exits when idle, so before a sudo prompt the bus usually has to
// start it. The question is therefore asked on a thread of its own from the
// start of the process, beside the toolkit's start-up, and a context takes
// its answer, waiting at most until a fixed deadline after the question
// began; later, the answer is "cannot evaluate". A caller that must not wait
// at all asks whether the answer is known and is told when it comes in. A
// bus or daemon that never answers costs nothing more: the thread is left
// behind and ends with the process. It touches nothing of Qt and writes
// nothing.
#include "platform/authentication/biometry.h"

#include "platform/dbus/dbus_call.h"

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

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

// The last moment the answer counts, after the process started. The dialog
// shows without waiting for it, and a hint that joins it later makes the
// window grow: this keeps that within the dialog's first second, before the
// user can have read it or reached for a button, and leaves fprintd started
// on demand, or a busy machine, time to answer.
constexpr std::chrono::milliseconds answerDeadline{1000};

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

// The answer of the question in flight, given once by the query's thread,
// and whoever waits for it. An answer that comes past the deadline counts
// as "cannot evaluate", as one that never comes.
class Answer {
  public:
    explicit Answer(Clock::time_point deadline) : deadline_(deadline) {}

    // Past the deadline nobody waits any more, and the answer is dropped.
    void give(bool canEvaluate) {
        std::function<void()> tell;
        {
            const std::lock_guard lock(mutex_);
            if (Clock::now() > deadline_) {
                return;
            }
            canEvaluate_ = canEvaluate;
            tell = std::exchange(whenGiven_, {});
        }
        given_.notify_all();
        if (tell) {
            tell();
        }
    }

    bool byDeadline() {
        std::unique_lock lock(mutex_);
        given_.wait_until(lock, deadline_, [this] { return canEvaluate_.has_value(); });
        return canEvaluate_.value_or(false);
    }

    bool isKnown() {
        const std::lock_guard lock(mutex_);
        return canEvaluate_.has_value() || Clock::now() >= deadline_;
    }

    void whenGiven(std::function<void()> answered) {
        {
            const std::lock_guard lock(mutex_);
            if (!canEvaluate_) {
                if (Clock::now() < deadline_) {
                    whenGiven_ = std::move(answered);
                }
                return;
            }
        }
        answered();
    }

  private:
    const Clock::time_point deadline_;
    std::mutex mutex_;
    std::condition_variable given_;
    std::optional<bool> canEvaluate_;
    std::function<void()> whenGiven_;
};

// The question in flight. Only the main thread starts, replaces and reads
// it; the query's thread holds the answer alone.
std::shared_ptr<Answer>& currentQuery() {
    static std::shared_ptr<Answer> query;
    return query;
}

std::shared_ptr<Answer> startedQuery() {
    const Clock::time_point deadline = processStart() + answerDeadline;
    auto answer = std::make_shared<Answer>(deadline);
    const auto asked = dbus::askOnThread<bool>([address = systemBusAddress(), deadline, answer] {
        const bool canEvaluate = runningUserHasEnrolledFinger(address, deadline);
        answer->give(canEvaluate);
        return canEvaluate;
    });
    // Without a thread to ask with, the machine cannot evaluate.
    if (!asked) {
        answer->give(false);
    }
    return answer;
}

Answer& query() {
    if (!currentQuery()) {
        startBiometryQuery();
    }
    return *currentQuery();
}

class FprintdContext final : public AuthenticationContext {
  public:
    bool canEvaluatePolicy(AuthenticationPolicy policy) override {
        if (policy != AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics) {
            return false;
        }
        canEvaluate_ = query().byDeadline();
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

bool isBiometryAnswerKnown() {
    return query().isKnown();
}

void whenBiometryAnswered(std::function<void()> answered) {
    query().whenGiven(std::move(answered));
}

std::unique_ptr<AuthenticationContext> AuthenticationContext::init() {
    return std::make_unique<FprintdContext>();
}

} // namespace platform
