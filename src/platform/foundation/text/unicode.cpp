#include "platform/foundation/text/unicode.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

namespace platform {
namespace {

struct Decoded {
    QString text;
    bool wellFormed;
};

// Strict decoding: not well formed after any ill-formed byte, overlong form,
// encoded surrogate, value past U+10FFFF or sequence cut off at the end. A
// byte-order mark at the start is text like any other character.
Decoded decodeUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return {std::move(text), !decoder.hasError()};
}

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Qt's decoder replaces every byte of a sequence that is cut short
// ("\xE2\x82z" gives two U+FFFD, "\xF0\x9F\x98z" three). Unicode's recommended
// practice, which the WHATWG encoding standard and Python follow, replaces each
// maximal subpart with one, so a caller's prompt shows the marks that other
// programs show for it. That replacement is the part done here, on text that
// Qt has found ill-formed.
//
// The range the second byte of a sequence may take after its lead byte (the
// later ones are 80..BF): this excludes overlong forms, surrogates and values
// past U+10FFFF.
struct SecondByteRange {
    unsigned char low;
    unsigned char high;
};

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

std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2 || lead > 0xF4) {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

struct Sequence {
    std::size_t length; // a whole sequence, or its maximal ill-formed subpart
    bool wellFormed;
};

Sequence sequenceAt(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = sequenceLength(lead);
    const SecondByteRange second = secondByteRange(lead);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
        if (byte < (i == 1 ? second.low : 0x80) || byte > (i == 1 ? second.high : 0xBF)) {
            return {i, false};
        }
    }
    return {length == 0 ? 1 : length, length != 0};
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    return decodeUtf8(bytes).wellFormed;
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Sequence sequence = sequenceAt(bytes);
        out.append(sequence.wellFormed ? bytes.substr(0, sequence.length) : "\uFFFD");
        bytes.remove_prefix(sequence.length);
    }
    return out;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    if (!view.isValidUtf16()) {
        return std::nullopt;
    }
    return utf8(view.toString());
}

std::u16string utf16FromUtf8(std::string_view utf8Text) {
    const QString text = decodeUtf8(utf8Text).text;
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

std::u32string codePoints(std::string_view utf8Text) {
    const QList<uint> points = decodeUtf8(utf8Text).text.toUcs4();
    return {points.begin(), points.end()};
}

} // namespace platform
