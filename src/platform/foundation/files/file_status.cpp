/*
 * Each answer comes from a fresh stat or fstat that follows symbolic links, and a failed call
 * yields a type matching no file, so the type tests then answer false.
 */
#include "platform/foundation/files/file_status.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {
namespace {

constexpr mode_t unknown = 0; // no file has this type

mode_t typeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : unknown;
}

mode_t typeOf(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 ? status.st_mode & S_IFMT : unknown;
}

} // namespace

bool pathExists(const std::string& path) {
    return typeOf(path) != unknown;
}

// Calls stat itself because typeOf drops errno; a permission error, for one, gives false both here
// and in pathExists.
bool isAbsent(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool isDirectory(const std::string& path) {
    return typeOf(path) == S_IFDIR;
}

bool isRegularFile(const std::string& path) {
    return typeOf(path) == S_IFREG;
}

bool isRegularFile(int descriptor) {
    return typeOf(descriptor) == S_IFREG;
}

} // namespace platform
