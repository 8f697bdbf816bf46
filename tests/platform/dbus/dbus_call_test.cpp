// The connections the program makes itself go to local sockets only: an
// address that would have libdbus start a process counts as no bus, and
// nothing is started for it.
#include "platform/dbus/dbus_call.h"
#include "private_bus.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace {

using platform::dbus::Clock;

// What a case is given: a real bus's address, and a command that leaves a
// mark when it runs.
struct Places {
    std::string bus;
    std::string starter;
    std::string missingSocket;
};

struct AddressCase {
    const char* name;
    std::function<std::string(const Places&)> address;
    bool connects;
};

void PrintTo(const AddressCase& addressCase, std::ostream* out) {
    *out << addressCase.name;
}

class BusAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(BusAddress, OnlyALocalSocketIsConnectedToAndNothingStarts) {
    const TempDir dir;
    const PrivateBus bus(dir.path());
    const std::filesystem::path mark = dir.path() / "started";
    const std::filesystem::path starter =
        dir.write("starter", "#!/bin/sh\n: > '" + mark.string() + "'\n");
    std::filesystem::permissions(starter, std::filesystem::perms::owner_all);
    const Places places{bus.address(), "unixexec:path=" + starter.string(),
                        "unix:path=" + (dir.path() / "no-socket").string()};

    const auto connection = platform::dbus::privateBus(GetParam().address(places),
                                                       Clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(connection != nullptr, GetParam().connects);
    EXPECT_FALSE(std::filesystem::exists(mark)) << "the address started a process";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BusAddress,
    testing::Values(
        AddressCase{"ABusSocket", [](const Places& at) { return at.bus; }, true},
        AddressCase{"ACommand", [](const Places& at) { return at.starter; }, false},
        AddressCase{"ACommandAfterAMissingSocket",
                    [](const Places& at) { return at.missingSocket + ";" + at.starter; }, false},
        AddressCase{"ACommandAfterTheBusSocket",
                    [](const Places& at) { return at.bus + ";" + at.starter; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each entry of an address list must be a socket's; anything libdbus cannot
// parse is none.
TEST(BusAddressKinds, OnlyUnixAddressesAreSockets) {
    const std::map<std::string, bool> cases = {
        {"unix:path=/run/user/1000/bus", true},
        {"unix:abstract=/tmp/dbus-Ab12,guid=0123456789abcdef0123456789abcdef", true},
        {"unix:path=/run/user/1000/bus;unix:path=/tmp/other", true},
        {"autolaunch:", false},
        {"autolaunch:scope=*user", false},
        {"unixexec:path=/bin/true", false},
        {"tcp:host=localhost,port=4711", false},
        {"nonce-tcp:host=localhost,port=4711", false},
        {"disabled:", false},
        {"unix:path=/run/user/1000/bus;autolaunch:", false},
        {"", false},
        {"unix", false},
        {"unix:path=%zz", false},
    };
    for (const auto& [address, socket] : cases) {
        EXPECT_EQ(platform::dbus::isSocketAddress(address), socket) << address;
    }
}

} // namespace
