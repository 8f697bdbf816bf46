// Text operations on UTF-8 strings, independent of the user's locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Without tab and the Unicode space separators (Zs) at either end; line
// breaks stay.
std::string trimmingInlineWhitespace(std::string_view text);
// The Unicode default lower-case mapping.
std::string lowercased(std::string_view text);
bool containsString(std::string_view text, std::string_view part);
// Lines split at U+000A..U+000D, U+0085, U+2028, U+2029 (CR LF is one break);
// empty lines are dropped.
std::vector<std::string> nonEmptyLines(std::string_view text);

} // namespace platform
