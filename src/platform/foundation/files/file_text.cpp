/*
 * Opens the file first and checks its type through the descriptor, so the check and the bytes read
 * concern the same file; the text variant adds a strict UTF-8 test of the whole result.
 */
#include "platform/foundation/files/file_text.h"

#include "platform/foundation/files/file_descriptor.h"
#include "platform/foundation/files/file_status.h"
#include "platform/foundation/text/unicode.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

std::optional<std::string> readAll(int fd) {
    std::string bytes;
    char buffer[8192];
    // A read may return less than the buffer holds, so only a count of zero ends the file: 10000
    // bytes may arrive as 8192, 1808, then 0. EINTR tries again; another error discards what was
    // collected.
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0) {
            return bytes;
        }
        if (count < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
}

} // namespace

std::optional<std::string> contentsOfFile(const std::string& path) {
    // Non-blocking open, then only regular files: a FIFO or a device in the
    // file's place must not stall the dialog.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0 || !isRegularFile(file.get())) {
        return std::nullopt;
    }
    return readAll(file.get());
}

std::optional<std::string> contentsOfFileAsText(const std::string& path) {
    std::optional<std::string> bytes = contentsOfFile(path);
    if (!bytes || !isValidUtf8(*bytes)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace platform
