/*
 * Converts text between UTF-8, UTF-16 and plain code points. The functions that read UTF-8 share
 * one loop: decodeOne looks at the front of the view, the caller acts on the result, and the bytes
 * it took are dropped. Writing goes through appendUtf8, except that the lossy decoder copies valid
 * sequences as they stand. Ill-formed UTF-8 is refused or becomes U+FFFD, depending on the caller,
 * while an unpaired surrogate in UTF-16 gives no string at all.
 */
#include "platform/unicode.h"

namespace platform {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

struct Decoded {
    char32_t codePoint;
    std::size_t length; // bytes taken: a whole sequence, or its ill-formed part
    bool valid;
};

// The range the second byte of a sequence may take after its lead byte; the
// later bytes are plain continuation bytes (80..BF). This excludes overlong
// forms, surrogates and values past U+10FFFF.
struct SecondByteRange {
    unsigned char low;
    unsigned char high;
};

// E0 80 would spell a value that fits in fewer bytes, ED A0 would start the surrogates at U+D800,
// F0 80 would again be overlong, and F4 90 would be U+110000.
SecondByteRange secondByteRange(unsigned char lead) {
    switch (lead) {
    case 0xE0:
        return {0xA0, 0xBF};
    case 0xED:
        return {0x80, 0x9F};
    case 0xF0:
        return {0x90, 0xBF};
    case 0xF4:
        return {0x80, 0x8F};
    default:
        return {0x80, 0xBF};
    }
}

// Gives 0 for a byte that cannot lead: a continuation byte (80..BF), C0 and C1, which could only
// start overlong forms, and F5 upwards, which would pass U+10FFFF.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// One code point at the start of bytes; an ill-formed sequence takes its
// maximal well-formed prefix (at least one byte), which becomes one U+FFFD.
Decoded decodeOne(std::string_view bytes) {
    // The view must not be empty; the callers check that before each call.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = sequenceLength(lead);
    // A byte that cannot lead still counts as one byte taken, so the callers' loops move on.
    if (length <= 1) {
        return {lead, 1, length == 1};
    }
    // Keeps the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07
    // for four.
    char32_t value = lead & (0x7F >> length);
    const SecondByteRange second = secondByteRange(lead);
    for (std::size_t i = 1; i < length; ++i) {
        // A byte past the end reads as 0, below every allowed range, so a cut-off sequence fails
        // here. E2 82 at the end of the text gives length 2 and one U+FFFD.
        const auto byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        const unsigned char low = i == 1 ? second.low : 0x80;
        const unsigned char high = i == 1 ? second.high : 0xBF;
        if (byte < low || byte > high) {
            // The byte that failed is not taken; the next call looks at it as a possible lead
            // byte.
            return {0, i, false};
        }
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
}

} // namespace

// For example U+20AC takes the three-byte branch: E0|2, 80|02 and 80|2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const Decoded decoded = decodeOne(bytes);
        if (!decoded.valid) {
            return false;
        }
        bytes.remove_prefix(decoded.length);
    }
    return true;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Decoded decoded = decodeOne(bytes);
        if (decoded.valid) {
            out.append(bytes.substr(0, decoded.length));
        } else {
            appendUtf8(out, replacementCharacter);
        }
        bytes.remove_prefix(decoded.length);
    }
    return out;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A low surrogate met here has no partner, since the pair branch below steps over the one
        // it uses.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The increment of i takes the
            // second unit of the pair.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    while (!utf8.empty()) {
        const Decoded decoded = decodeOne(utf8);
        out += decoded.valid ? decoded.codePoint : replacementCharacter;
        utf8.remove_prefix(decoded.length);
    }
    return out;
}

std::string utf8FromCodePoints(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        appendUtf8(out, c);
    }
    return out;
}

} // namespace platform
