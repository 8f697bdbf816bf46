// Reading a whole file as text.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The whole file's bytes, or nothing when it is absent, unreadable or not a
// regular file.
std::optional<std::string> contentsOfFile(const std::string& path);

// The whole file as UTF-8 text, or nothing when it is absent, unreadable, not
// a regular file or not valid UTF-8.
std::optional<std::string> contentsOfFileAsText(const std::string& path);

} // namespace platform
