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

#include <dbus/dbus.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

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

// When the kernel started this process, from /proc/self/stat (in clock ticks
// since boot, so up to a tick early); now, when that can't be read.
Clock::time_point processStart() {
    const auto now = Clock::now();
    std::ifstream file("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    timespec boot{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || ticksPerSecond <= 0 ||
        clock_gettime(CLOCK_BOOTTIME, &boot) != 0) {
        return now;
    }
    // The start time is the 22nd field; the name in parentheses is the 2nd.
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 22; ++field) {
        fields >> skipped;
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) {
        return now;
    }
    const auto sinceBoot =
        std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
    const auto startedAfterBoot = std::chrono::microseconds(
        ticks * 1000000 / static_cast<unsigned long long>(ticksPerSecond));
    return now - std::chrono::duration_cast<Clock::duration>(sinceBoot - startedAfterBoot);
}

struct ConnectionRelease {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionRelease>;

struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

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

// The reply, or nothing for an error reply or none by the deadline: past it
// nobody waits for the answer.
Message call(DBusConnection* bus, const Message& request, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (!request || left.count() <= 0) {
        return nullptr;
    }
    return Message(dbus_connection_send_with_reply_and_block(
        bus, request.get(), static_cast<int>(left.count()), nullptr));
}

// A connection of the query's own to the system bus, closed when the query
// ends, made from the address alone so that libdbus reads no environment.
// The bus's Hello is sent here rather than by dbus_bus_register, which holds
// a lock of libdbus's for every connection in the process while it waits for
// the answer (25 s at most): on a bus that never answers, the toolkit's
// accessibility bridge, connecting to the session bus, would wait as long.
Connection systemBus(const std::string& address, Clock::time_point deadline) {
    Connection bus(dbus_connection_open_private(address.c_str(), nullptr));
    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "Hello"));
    if (!bus || !call(bus.get(), hello, deadline)) {
        return nullptr;
    }
    return bus;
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
    const Connection bus = systemBus(address, deadline);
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
    std::promise<bool> promise;
    Query query{promise.get_future().share(), deadline};
    try {
        std::thread([promise = std::move(promise), address = systemBusAddress(),
                     deadline]() mutable {
            promise.set_value(runningUserHasEnrolledFinger(address, deadline));
        }).detach();
    } catch (const std::system_error&) {
        query.answer = answered(false); // no thread to ask with
    }
    return query;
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
