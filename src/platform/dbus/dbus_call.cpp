#include "platform/dbus/dbus_call.h"

#include <cstddef>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace platform::dbus {

bool isSocketAddress(const std::string& address) {
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (!dbus_parse_address(address.c_str(), &entries, &count, nullptr)) {
        return false;
    }
    bool sockets = count > 0;
    for (int index = 0; index < count; ++index) {
        sockets =
            sockets && std::string_view(dbus_address_entry_get_method(entries[index])) == "unix";
    }
    dbus_address_entries_free(entries);
    return sockets;
}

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

Message call(DBusConnection* bus, const Message& request, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (!request || left.count() <= 0) {
        return nullptr;
    }
    return Message(dbus_connection_send_with_reply_and_block(
        bus, request.get(), static_cast<int>(left.count()), nullptr));
}

// Made from the address alone so that libdbus reads no environment. The
// bus's Hello is sent here rather than by dbus_bus_register, which holds a
// lock of libdbus's for every connection in the process while it waits for
// the answer (25 s at most): on a bus that never answers, the toolkit's
// accessibility bridge, connecting to the session bus, would wait as long.
Connection privateBus(const std::string& address, Clock::time_point deadline) {
    if (!isSocketAddress(address)) {
        return nullptr;
    }
    Connection bus(dbus_connection_open_private(address.c_str(), nullptr));
    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "Hello"));
    if (!bus || !call(bus.get(), hello, deadline)) {
        return nullptr;
    }
    return bus;
}

} // namespace platform::dbus
