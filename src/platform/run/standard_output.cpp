#include "platform/run/standard_output.h"

#include "platform/run/outcome.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int missing = -1;
int standardOutput = STDOUT_FILENO;

} // namespace

FileHandle FileHandle::fileHandleWithStandardOutput() {
    return FileHandle(standardOutput);
}

void FileHandle::standardOutputMissingAtLaunch() {
    standardOutput = missing;
}

// SIGPIPE is ignored from launch (prepareProcess): a reader that has gone
// gives EPIPE here.
bool FileHandle::writeData(std::string_view bytes) const {
    if (descriptor_ == missing) {
        noteCancelReason("write failed", "standard output was closed at launch");
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The caller gave us a non-blocking descriptor: wait until it drains.
            pollfd ready{descriptor_, POLLOUT, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (written <= 0) {
            noteCancelReason("write failed",
                             written < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace platform
