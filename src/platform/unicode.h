// UTF-8 and UTF-16 conversions used by the other services.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool isValidUtf8(std::string_view bytes);
std::string decodeUtf8Lossy(std::string_view bytes);
// Nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf8FromUtf16(std::u16string_view text);
void appendUtf8(std::string& out, char32_t codePoint);
// The code points of valid UTF-8 text.
std::u32string codePoints(std::string_view utf8);
std::string utf8FromCodePoints(std::u32string_view text);

} // namespace platform
