#include "platform/foundation/text/text.h"

#include "platform/foundation/text/unicode.h"

#include <QChar>
#include <QString>

namespace platform {
namespace {

// Every character of these sets is in the Basic Multilingual Plane, so UTF-16
// units can be tested one by one: half of a surrogate pair is never one of
// them, and a text cut next to one of them is cut between whole characters.
bool isInlineWhitespace(char16_t c) {
    return c == u'\t' || QChar::category(char32_t{c}) == QChar::Separator_Space;
}

bool isLineBreak(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string utf8(std::u16string_view wholeCharacters) {
    return utf8FromUtf16(wholeCharacters).value_or("");
}

} // namespace

std::string trimmingInlineWhitespace(std::string_view text) {
    const std::u16string units = utf16FromUtf8(text);
    std::size_t begin = 0;
    std::size_t end = units.size();
    while (begin < end && isInlineWhitespace(units[begin])) {
        ++begin;
    }
    while (end > begin && isInlineWhitespace(units[end - 1])) {
        --end;
    }
    return utf8(std::u16string_view(units).substr(begin, end - begin));
}

std::string lowercased(std::string_view text) {
    // QString's case mapping is Unicode's default one; it ignores the locale.
    // (QString::fromUtf8 would drop a byte-order mark at the start, and make
    // "\uFEFFPassword:" look like the generic prompt.)
    const QString lower = QStringView(utf16FromUtf8(text)).toString().toLower();
    const QByteArray bytes = lower.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

bool containsString(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
    const std::u16string units = utf16FromUtf8(text);
    const std::u16string_view all(units);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !isLineBreak(all[i])) {
            continue;
        }
        if (i > start) {
            lines.push_back(utf8(all.substr(start, i - start)));
        }
        start = i + 1;
    }
    return lines;
}

} // namespace platform
