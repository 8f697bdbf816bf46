#include "platform/foundation/bundle/bundle.h"

#include "platform/foundation/files/file_status.h"

#include <climits>
#include <unistd.h>

namespace platform {
namespace {

// The running executable's directory, from the kernel, so neither the working
// directory nor the environment can move the program's resources.
std::string executableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

} // namespace

Bundle Bundle::mainBundle() {
    return Bundle(executableDirectory() + "/../share/tamsel-askpass");
}

std::optional<Bundle> Bundle::initWithPath(const std::string& path) {
    if (!isDirectory(path)) {
        return std::nullopt;
    }
    return Bundle(path);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type) const {
    // A name is one path component, so a language name from the environment
    // never reaches outside the bundle.
    if (name.empty() || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    const std::string path = path_ + "/" + name + "." + type;
    if (!pathExists(path)) {
        return std::nullopt;
    }
    return path;
}

} // namespace platform
