// What a path names, without opening it.
#pragma once

#include <string>

namespace platform {

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);

} // namespace platform
