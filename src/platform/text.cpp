/*
 * Trims, lowercases, searches and splits UTF-8 text. Trimming and splitting work on decoded code
 * points, so a multi-byte space or line break is matched whole, and encode their results as UTF-8
 * again.
 */
#include "platform/text.h"

#include "platform/unicode.h"

#include <QChar>
#include <QString>

namespace platform {
namespace {

// Line breaks are not among these, so trimming stops at one; a no-break space (U+00A0) is.
bool isInlineWhitespace(char32_t c) {
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

std::string trimmingInlineWhitespace(std::string_view text) {
    const std::u32string points = codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isInlineWhitespace(points[begin])) {
        ++begin;
    }
    while (end > begin && isInlineWhitespace(points[end - 1])) {
        --end;
    }
    return utf8FromCodePoints(std::u32string_view(points).substr(begin, end - begin));
}

std::string lowercased(std::string_view text) {
    // QString's case mapping is Unicode's default one; it ignores the locale.
    const QString lower =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
    const QByteArray bytes = lower.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// An empty part is found in every text.
bool containsString(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::u32string line;
    const std::u32string points = codePoints(text);
    for (const char32_t c : points) {
        if (!isLineBreak(c)) {
            line += c;
        } else if (!line.empty()) {
            // Only a non-empty line gets here: in "a\r\nb" the CR ends "a" and the LF finds
            // nothing to add. A line of spaces alone is kept.
            lines.push_back(utf8FromCodePoints(line));
            line.clear();
        }
    }
    if (!line.empty()) {
        lines.push_back(utf8FromCodePoints(line));
    }
    return lines;
}

} // namespace platform
