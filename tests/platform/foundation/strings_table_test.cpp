/*
 * Pins down which bytes the parser of .strings tables accepts and which it refuses. Readable
 * inputs are compared with a complete expected table, while broken ones must give no table at all.
 * Two helpers turn text into UTF-16 bytes so that the same content can be tried in more than one
 * encoding. The truncation test works on the program's own English and Dutch tables, which must
 * therefore lie in the main bundle when the tests run.
 */
#include "platform/foundation/bundle/bundle.h"
#include "platform/foundation/bundle/strings_table.h"
#include "platform/foundation/files/file_text.h"
#include "platform/foundation/text/unicode.h"

#include <gtest/gtest.h>

using platform::Bundle;
using platform::contentsOfFile;
using platform::parseStringsTable;
using platform::StringsTable;

namespace {

struct TableCase {
    const char* name;
    std::string bytes;
    // The whole table, so an entry too many fails the case just as a missing one does.
    StringsTable expected;
};

// Puts the byte order mark first and then each unit in the chosen order: U+2014 becomes 20 14 in
// big-endian and 14 20 in little-endian. Surrogates pass through unchecked, which lets a test
// build ill-formed input.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::u16string codePointsAsUtf16(std::string_view utf8) {
    std::u16string units;
    for (const char32_t c : platform::codePoints(utf8)) {
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            // Splits a character outside the basic plane into a pair. For U+1F600 the rest after
            // subtracting 0x10000 is F600: its upper bits give 3D and so D83D, its lower ten bits
            // give 200 and so DE00.
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

class ReadableTables : public testing::TestWithParam<TableCase> {};

TEST_P(ReadableTables, GiveEveryEntry) {
    const auto table = parseStringsTable(GetParam().bytes);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, GetParam().expected);
}

// Empty input and input with only comments are sound tables without entries, not faults. Raw
// literals hand the backslashes to the parser unchanged, so it is the parser that decodes them. A
// character outside the basic plane is written as two \U escapes that must be joined into one.
INSTANTIATE_TEST_SUITE_P(
    Format, ReadableTables,
    testing::Values(
        TableCase{"empty", "", {}}, TableCase{"onlyComments", "/* a */\n// b\n  /* c\n d */", {}},
        TableCase{"oneEntry", "\"OK\" = \"Oké\";", {{"OK", "Oké"}}},
        TableCase{"spacingAndCommentsBetweenTokens",
                  "\"a\"/*x*/=\n\t\"b\" // y\n ;\"c\"=\"d\";",
                  {{"a", "b"}, {"c", "d"}}},
        TableCase{"commentMarkersInsideStrings", "\"/* k */\" = \"// v\";", {{"/* k */", "// v"}}},
        TableCase{"escapes", R"("q" = "\"\\\n\t\r";)", {{"q", "\"\\\n\t\r"}}},
        TableCase{"unicodeEscapes", R"("dash" = "a\U2014b";)", {{"dash", "a\u2014b"}}},
        TableCase{"surrogatePairEscape", R"("e" = "\UD83D\UDE00";)", {{"e", "\U0001F600"}}},
        TableCase{"emptyKeyAndValue", "\"\" = \"\";", {{"", ""}}},
        TableCase{"laterEntryWins", "\"k\" = \"1\"; \"k\" = \"2\";", {{"k", "2"}}},
        TableCase{"utf8ByteOrderMark", "\xEF\xBB\xBF\"k\" = \"v\";", {{"k", "v"}}},
        TableCase{"utf16LittleEndian", utf16(u"\"k\" = \"\u2014\";", false), {{"k", "\u2014"}}},
        TableCase{
            "utf16BigEndian", utf16(u"\"k\" = \"\U0001F600\";", true), {{"k", "\U0001F600"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::string bytes;
};

class BrokenTables : public testing::TestWithParam<BrokenCase> {};

// Half a table would show a mix of languages: any fault gives no table at all.
TEST_P(BrokenTables, GiveNoTable) {
    // The sound entry in front catches a parser that returns what it had read before the fault. It
    // also means that a case's bytes never stand at the start of the input, so a byte order mark
    // in a case would not be taken as one.
    EXPECT_FALSE(parseStringsTable("\"good\" = \"entry\";\n" + GetParam().bytes).has_value());
}

// The cases with NUL bytes pass their length, or the string would end at the first NUL. A \U
// escape needs four hex digits, so \U20 is too short; \UD83D has enough but lacks its second half.
// C3 opens a two-byte sequence that the quote can't complete.
INSTANTIATE_TEST_SUITE_P(Faults, BrokenTables,
                         testing::Values(BrokenCase{"missingSemicolon", "\"a\" = \"b\""},
                                         BrokenCase{"missingEquals", "\"a\" \"b\";"},
                                         BrokenCase{"missingValue", "\"a\" = ;"},
                                         BrokenCase{"unquotedKey", "a = \"b\";"},
                                         BrokenCase{"unterminatedString", "\"a\" = \"b;"},
                                         BrokenCase{"unterminatedComment", "/* never closed"},
                                         BrokenCase{"truncatedInEntry", "\"a\" = "},
                                         BrokenCase{"strayText", "\"a\" = \"b\"; junk"},
                                         BrokenCase{"unknownEscape", R"("a" = "\q";)"},
                                         BrokenCase{"shortUnicodeEscape", R"("a" = "\U20";)"},
                                         BrokenCase{"loneSurrogateEscape", R"("a" = "\UD83D";)"},
                                         BrokenCase{"illFormedUtf8", "\"a\" = \"\xC3\";"},
                                         BrokenCase{"binary", std::string("\x00\x01\x02\xFF", 4)},
                                         BrokenCase{"utf16WithoutByteOrderMark",
                                                    std::string("\"\0k\0\"\0", 6)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A table cut short anywhere (a write broken off, a full disk) is no table,
// or, cut between entries, the entries before the cut: never half an entry.
TEST(StringsTableTruncated, NeverGivesHalfAnEntry) {
    for (const char* language : {"en", "nl"}) {
        const std::string path =
            Bundle::mainBundle().bundlePath() + "/" + language + ".lproj/Localizable.strings";
        const auto utf8 = contentsOfFile(path);
        ASSERT_TRUE(utf8) << path;
        const auto full = parseStringsTable(*utf8);
        // An empty table would let the loops below pass without comparing anything.
        ASSERT_TRUE(full && !full->empty()) << path;
        for (const std::string& bytes : {*utf8, utf16(codePointsAsUtf16(*utf8), false)}) {
            // Tries every length, including cuts inside a character or a UTF-16 unit. Each prefix
            // is parsed from its start, so the running time grows with the square of the file
            // size.
            for (std::size_t length = 0; length < bytes.size(); ++length) {
                const auto cut = parseStringsTable(bytes.substr(0, length));
                for (const auto& [key, value] : cut.value_or(StringsTable{})) {
                    const auto entry = full->find(key);
                    // A later duplicate wins in the full table, so a key given twice with
                    // different values would fail here: a cut between the two would show the
                    // earlier value.
                    ASSERT_TRUE(entry != full->end() && entry->second == value)
                        << language << " cut at " << length << ": " << key << " = " << value;
                }
            }
        }
    }
}

TEST(StringsTableUtf16, OddLengthOrLoneSurrogateIsNoTable) {
    // The extra byte leaves half a unit at the end, and the sound entry before it does not save
    // the table.
    EXPECT_FALSE(parseStringsTable(utf16(u"\"k\" = \"v\";", false) + "x").has_value());
    // D800 is the first half of a pair, but the closing quote follows it.
    EXPECT_FALSE(parseStringsTable(utf16(u"\"k\" = \"\xD800\";", true)).has_value());
}

} // namespace
