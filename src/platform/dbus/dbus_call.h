// Questions to a D-Bus service on a connection of the asker's own, each
// bounded by a deadline, over libdbus. For the queries that run on threads of
// their own from the start of the process: nothing here reads the
// environment.
#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace platform::dbus {

using Clock = std::chrono::steady_clock;

// True for the address of a local socket ("unix:"), or a list of them. For
// any other kind of address libdbus may start a process ("unixexec:", and
// "autolaunch:", which also writes ~/.dbus) or go to the network.
bool isSocketAddress(const std::string& address);

// When the kernel started this process (up to a clock tick early); now, when
// that can't be read.
Clock::time_point processStart();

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

// The reply, or nothing for an error reply or none by the deadline: past it
// nobody waits for the answer.
Message call(DBusConnection* bus, const Message& request, Clock::time_point deadline);

// A private connection to the bus at the address, registered with the bus,
// or nothing when that fails or takes past the deadline. Only a socket
// address (isSocketAddress) is connected to; any other counts as no bus.
Connection privateBus(const std::string& address, Clock::time_point deadline);

// The answer of ask, run on a detached thread of its own; nothing when no
// thread could be started. A question that never ends costs nothing more:
// its thread ends with the process.
template <typename Answer, typename Ask>
std::optional<std::shared_future<Answer>> askOnThread(Ask ask) {
    std::promise<Answer> promise;
    std::shared_future<Answer> answer = promise.get_future().share();
    try {
        std::thread([promise = std::move(promise), ask = std::move(ask)]() mutable {
            promise.set_value(ask());
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    return answer;
}

} // namespace platform::dbus
