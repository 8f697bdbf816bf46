// The process environment.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The variable's value as the process received it, decoded as UTF-8 (ill-formed
// sequences become U+FFFD), or nothing when it is not set. Names match exactly.
std::optional<std::string> environmentValue(const std::string& name);

} // namespace platform
