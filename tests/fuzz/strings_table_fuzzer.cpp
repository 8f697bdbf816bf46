// Feeds arbitrary bytes to the string-table reader. Beyond not crashing, a
// table that comes back must hold only valid UTF-8, come back the same on a
// second read, and survive being written out again, as UTF-8 and as UTF-16.
#include "platform/foundation/bundle/strings_table.h"
#include "platform/foundation/text/unicode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A string literal in the table's own syntax: only the quote and the
// backslash need an escape, anything else stands for itself.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string written(const platform::StringsTable& table) {
    std::string out;
    for (const auto& [key, value] : table) {
        out += quoted(key) + " = " + quoted(value) + ";\n";
    }
    return out;
}

std::string utf16LittleEndian(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    const auto appendUnit = [&out](char32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (const char32_t c : platform::codePoints(utf8)) {
        if (c < 0x10000) {
            appendUnit(c);
        } else {
            appendUnit(0xD800 + ((c - 0x10000) >> 10));
            appendUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto table = platform::parseStringsTable(bytes);
    require(platform::parseStringsTable(bytes) == table);
    if (!table) {
        return 0;
    }
    for (const auto& [key, value] : *table) {
        require(platform::isValidUtf8(key));
        require(platform::isValidUtf8(value));
    }
    const std::string again = written(*table);
    require(platform::parseStringsTable(again) == table);
    require(platform::parseStringsTable(utf16LittleEndian(again)) == table);
    return 0;
}
