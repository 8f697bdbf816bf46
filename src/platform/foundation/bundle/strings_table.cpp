/*
 * Turns the bytes of a strings table into a map from key to value. The bytes are first decoded to
 * code points, then one Parser walks them once from front to back, its methods sharing the
 * position they advance. Quoted text is gathered as UTF-16 units and becomes UTF-8 only at its
 * closing quote. A failure at either stage travels up as an empty optional, while an empty text
 * gives an empty table.
 */
#include "platform/foundation/bundle/strings_table.h"

#include "platform/foundation/text/unicode.h"

namespace platform {
namespace {

// A recursive-descent reader over code points. Any fault makes the whole
// table unreadable: half a table would show a mix of languages.
class Parser {
  public:
    explicit Parser(std::u32string text) : text_(std::move(text)) {}

    std::optional<StringsTable> table() {
        StringsTable entries;
        while (skipSpaceAndComments() && !atEnd()) {
            auto key = quoted();
            // Each step runs only if the one before it succeeded, so a value implies that its key
            // and the equals sign were read. The semicolon is required after the last entry too.
            const bool assigned = key && skipSpaceAndComments() && take(U'=');
            auto value = assigned && skipSpaceAndComments() ? quoted() : std::nullopt;
            if (!value || !skipSpaceAndComments() || !take(U';')) {
                return std::nullopt;
            }
            // When a key appears twice, the later entry wins.
            entries.insert_or_assign(std::move(*key), std::move(*value));
        }
        // An unclosed comment also ends the loop, but leaves the position on its opening slash,
        // which tells it apart from the real end.
        if (!atEnd()) {
            return std::nullopt;
        }
        return entries;
    }

  private:
    bool atEnd() const { return position_ >= text_.size(); }
    // Past the end this gives U+0000, so looking ahead needs no bounds check. A U+0000 in the text
    // looks the same, which is why callers also ask atEnd.
    char32_t peek(std::size_t ahead = 0) const {
        return position_ + ahead < text_.size() ? text_[position_ + ahead] : U'\0';
    }
    bool take(char32_t c) {
        if (atEnd() || peek() != c) {
            return false;
        }
        ++position_;
        return true;
    }

    static bool isSpace(char32_t c) {
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' ||
               c == 0xFEFF;
    }

    // False on a comment that never ends.
    bool skipSpaceAndComments() {
        for (;;) {
            while (!atEnd() && isSpace(peek())) {
                ++position_;
            }
            if (peek() == U'/' && peek(1) == U'/') {
                while (!atEnd() && peek() != U'\n') {
                    ++position_;
                }
            } else if (peek() == U'/' && peek(1) == U'*') {
                const std::size_t end = text_.find(U"*/", position_ + 2);
                if (end == std::u32string::npos) {
                    return false;
                }
                position_ = end + 2;
            } else {
                return true;
            }
        }
    }

    std::optional<std::string> quoted() {
        if (!take(U'"')) {
            return std::nullopt;
        }
        std::u16string units; // \U escapes are UTF-16 units and may form pairs
        // An escaped quote is consumed by escape and so does not end the text; a raw line break is
        // kept as it is.
        while (!atEnd() && peek() != U'"') {
            const char32_t c = text_[position_++];
            if (c != U'\\') {
                appendCodePoint(units, c);
            } else if (!escape(units)) {
                return std::nullopt;
            }
        }
        if (!take(U'"')) {
            return std::nullopt;
        }
        // Converting the whole text at once lets two escapes join: \UD83D\UDE00 becomes the single
        // character U+1F600.
        return utf8FromUtf16(units);
    }

    bool escape(std::u16string& units) {
        if (atEnd()) {
            return false;
        }
        const char32_t c = text_[position_++];
        switch (c) {
        case U'"':
        case U'\\':
            units += static_cast<char16_t>(c);
            return true;
        case U'n':
            units += u'\n';
            return true;
        case U't':
            units += u'\t';
            return true;
        case U'r':
            units += u'\r';
            return true;
        case U'U':
            return hexUnit(units);
        default:
            return false;
        }
    }

    // Takes exactly four digits, high digit first: 00e9 gives 14 * 16 + 9 = 233. A fifth digit is
    // ordinary text.
    bool hexUnit(std::u16string& units) {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(peek());
            if (atEnd() || digit < 0) {
                return false;
            }
            unit = static_cast<char16_t>(unit * 16 + digit);
            ++position_;
        }
        units += unit;
        return true;
    }

    static int hexDigit(char32_t c) {
        if (c >= U'0' && c <= U'9') {
            return static_cast<int>(c - U'0');
        }
        if (c >= U'a' && c <= U'f') {
            return static_cast<int>(c - U'a' + 10);
        }
        if (c >= U'A' && c <= U'F') {
            return static_cast<int>(c - U'A' + 10);
        }
        return -1;
    }

    static void appendCodePoint(std::u16string& units, char32_t c) {
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten,
            // 0x200, give 0xDE00.
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }

    std::u32string text_;
    std::size_t position_ = 0;
};

std::optional<std::u16string> utf16Units(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string units;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Without the unsigned cast, a byte from 0x80 up could be sign-extended and spoil the
        // other half of the unit.
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return units;
}

// The table's text as code points: UTF-16 when a byte-order mark says so,
// otherwise strict UTF-8 (with or without its mark).
std::optional<std::u32string> decodeTable(std::string_view bytes) {
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    if (littleEndian || bytes.starts_with("\xFE\xFF")) {
        // Going through UTF-8 merges surrogate pairs into single code points, so both encodings
        // reach the parser in the same form.
        const auto units = utf16Units(bytes.substr(2), !littleEndian);
        const auto utf8 = units ? utf8FromUtf16(*units) : std::nullopt;
        return utf8 ? std::optional(codePoints(*utf8)) : std::nullopt;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    return isValidUtf8(bytes) ? std::optional(codePoints(bytes)) : std::nullopt;
}

} // namespace

std::optional<StringsTable> parseStringsTable(std::string_view bytes) {
    auto text = decodeTable(bytes);
    if (!text) {
        return std::nullopt;
    }
    return Parser(std::move(*text)).table();
}

} // namespace platform
