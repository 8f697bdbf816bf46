// Feeds arbitrary bytes, as a tree of PAM files, to the check of whether sudo
// is set up for fingerprints. The input, split at NUL bytes, gives in turn
// sudo_local, sudo, other and the files that these may include by name; a
// file the input does not reach is absent. The tree is a folder on /dev/shm,
// rewritten for each input, so nothing touches the disk.
//
// Beyond not crashing or hanging, the answer must keep to what the formats
// promise: only a text naming one of the modules can enable it (for an input
// that names no path outside the tree), the same bytes give the same answer,
// a comment line in front of every file changes nothing, an active rule added
// at the end of sudo's file keeps it enabled, and enables it where no
// include, substack or continued line can make the stack fail, and an active
// line at the end of a sudo_local that is readable text enables it; one that
// isn't counts as empty.
#include "dialog/touch_id.h"
#include "platform/foundation/text/unicode.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::string_view fileNames[] = {"sudo_local",  "sudo",           "other", "common-auth",
                                          "system-auth", "common-account", "a",     "b"};
constexpr std::size_t sudoLocal = 0;
constexpr std::size_t sudo = 1;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<std::string> filesOf(std::string_view bytes) {
    std::vector<std::string> files;
    while (files.size() < std::size(fileNames)) {
        const std::size_t end = bytes.find('\0');
        files.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return files;
}

class Tree {
  public:
    Tree() {
        std::string pattern = "/dev/shm/tamsel-pam-fuzz-XXXXXX";
        require(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~Tree() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    bool enabledBy(const std::vector<std::string>& files) const {
        for (std::size_t i = 0; i < std::size(fileNames); ++i) {
            const std::string path = (path_ / fileNames[i]).string();
            if (i < files.size()) {
                write(path, files[i]);
            } else {
                unlink(path.c_str());
            }
        }
        return isTouchIDEnabledForSudo((path_ / "sudo_local").string(), path_.string());
    }

  private:
    static void write(const std::string& path, const std::string& bytes) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        require(fd >= 0);
        require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
        close(fd);
    }

    std::filesystem::path path_;
};

bool containsIgnoringCase(std::string_view bytes, std::string_view word) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    };
    return std::search(bytes.begin(), bytes.end(), word.begin(), word.end(), same) != bytes.end();
}

bool enabledBy(const std::vector<std::string>& files) {
    static const Tree tree;
    return tree.enabledBy(files);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> files = filesOf(bytes);
    const bool enabled = enabledBy(files);
    require(enabledBy(files) == enabled);
    const bool namesAModule = bytes.find("pam_tid.so") != std::string_view::npos ||
                              bytes.find("pam_fprintd.so") != std::string_view::npos;
    const bool namesAPath = bytes.find('/') != std::string_view::npos;
    require(!enabled || namesAModule || namesAPath);

    std::vector<std::string> commented = files;
    for (std::string& file : commented) {
        file.insert(0, "# auth sufficient pam_fprintd.so\n");
    }
    require(enabledBy(commented) == enabled);

    // "end" closes a continued last line, so the added rule stands on its own.
    std::vector<std::string> withRule = files;
    withRule.resize(std::max(files.size(), sudo + 1));
    withRule[sudo] += "\nend\nauth sufficient pam_fprintd.so\n";
    const bool mayFail = containsIgnoringCase(bytes, "include") ||
                         containsIgnoringCase(bytes, "substack") ||
                         bytes.find('\\') != std::string_view::npos;
    require(enabledBy(withRule) || (!enabled && mayFail));

    std::vector<std::string> withLine = files;
    if (platform::isValidUtf8(files[sudoLocal])) {
        withLine[sudoLocal] += "\nauth sufficient pam_tid.so\n";
        require(enabledBy(withLine));
    } else {
        withLine[sudoLocal].clear();
        require(enabledBy(withLine) == enabled);
    }
    return 0;
}
