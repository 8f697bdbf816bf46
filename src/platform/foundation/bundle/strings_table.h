// String tables: "key" = "value"; entries with /* */ and // comments, the
// escapes \" \\ \n \t \r \Uxxxx, in UTF-8 or UTF-16 with a byte-order mark.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using StringsTable = std::map<std::string, std::string, std::less<>>;

// The whole table, or nothing when any part of it can't be read.
std::optional<StringsTable> parseStringsTable(std::string_view bytes);

} // namespace platform
