/*
 * Appends calls to one process-wide list that taking empties, and copies each to a descriptor once
 * one is set.
 */
#include "call_log.h"

#include <unistd.h>
#include <utility>

namespace {

std::vector<std::string>& calls() {
    static std::vector<std::string> record;
    return record;
}

// A negative descriptor means that nothing is mirrored.
int mirror = -1;

} // namespace

void recordCall(std::string call) {
    if (mirror >= 0) {
        const std::string line = call + "\n";
        [[maybe_unused]] const auto written = write(mirror, line.data(), line.size());
    }
    calls().push_back(std::move(call));
}

std::vector<std::string> takeCalls() {
    return std::exchange(calls(), {});
}

void mirrorCallsTo(int descriptor) {
    mirror = descriptor;
}
