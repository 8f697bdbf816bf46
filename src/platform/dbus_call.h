// Questions to a D-Bus service on a connection of the asker's own, each
// bounded by a deadline, over libdbus. For the queries that run on threads of
// their own from the start of the process: nothing here reads the
// environment.
#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <memory>
#include <string>

namespace platform::dbus {

using Clock = std::chrono::steady_clock;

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
// or nothing when that fails or takes past the deadline.
Connection privateBus(const std::string& address, Clock::time_point deadline);

} // namespace platform::dbus
