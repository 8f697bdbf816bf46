// UTF-8 and UTF-16 conversions used by the other services.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool isValidUtf8(std::string_view bytes);
// Each maximal ill-formed subpart replaced by one U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf8FromUtf16(std::u16string_view text);
// The UTF-16 units and the code points of valid UTF-8 text; every character
// stays, a byte-order mark at the start too.
std::u16string utf16FromUtf8(std::string_view utf8);
std::u32string codePoints(std::string_view utf8);

} // namespace platform
