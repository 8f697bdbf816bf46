// What a path or an open file names, without reading it.
#pragma once

#include <string>

namespace platform {

bool pathExists(const std::string& path);
// Known not to exist: nothing by that name, or a path through a file that is
// not a directory. False when the system withholds the answer.
bool isAbsent(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
// The same for a file already open, so the answer is about that very file.
bool isRegularFile(int descriptor);

} // namespace platform
