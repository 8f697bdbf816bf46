/*
 * Answers from a single stat call, which follows symbolic links, so a dangling link, like any
 * other path stat fails on, gives false; type 0 accepts every kind.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

namespace platform {
namespace {

bool statusMatches(const std::string& path, mode_t type) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && (type == 0 || (status.st_mode & S_IFMT) == type);
}

} // namespace

bool pathExists(const std::string& path) {
    return statusMatches(path, 0);
}

bool isDirectory(const std::string& path) {
    return statusMatches(path, S_IFDIR);
}

bool isRegularFile(const std::string& path) {
    return statusMatches(path, S_IFREG);
}

} // namespace platform
