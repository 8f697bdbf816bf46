// Feeds arbitrary bytes, as the contents of sudo's local PAM file, to the
// check for an active fingerprint line. The check reads a file by path, so the
// bytes go into an in-memory file once per input and the check reads it
// through /proc/self/fd; nothing touches the disk.
//
// Beyond not crashing, the answer must keep to what the format promises:
// only a text naming the module can enable it, the same bytes give the same
// answer, a comment line in front changes nothing, and an active line added
// at the end of readable text always enables it.
#include "dialog/touch_id.h"
#include "platform/unicode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class MemoryFile {
  public:
    MemoryFile() : fd_(memfd_create("sudo_local", MFD_CLOEXEC)) { require(fd_ >= 0); }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The file's path after its contents became exactly the bytes.
    std::string holding(std::string_view bytes) const {
        require(ftruncate(fd_, 0) == 0);
        require(pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
        return "/proc/self/fd/" + std::to_string(fd_);
    }

  private:
    int fd_;
};

bool enabledBy(std::string_view bytes) {
    static const MemoryFile file;
    return isTouchIDEnabledForSudo(file.holding(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool enabled = enabledBy(bytes);
    require(enabledBy(bytes) == enabled);
    require(!enabled || bytes.find("pam_tid.so") != std::string::npos);
    require(enabledBy("# auth sufficient pam_tid.so\n" + bytes) == enabled);
    if (platform::isValidUtf8(bytes)) {
        require(enabledBy(bytes + "\nauth sufficient pam_tid.so\n"));
    } else {
        require(!enabled);
    }
    return 0;
}
