#include "platform/toolkit/qt/field/secure_field.h"

#include "platform/toolkit/qt/desktop/application.h"
#include "platform/toolkit/qt/field/masked_accessibility.h"
#include "platform/toolkit/qt/views/stack.h"

#include <algorithm>
#include <cstring>

namespace platform::qt {

QValidator::State SingleLineValidator::validate(QString& input, int& position) const {
    const auto isLineBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    const auto lineBreak =
        static_cast<int>(std::find_if(input.cbegin(), input.cend(), isLineBreak) - input.cbegin());
    if (lineBreak < position) {
        input.remove(lineBreak, position - lineBreak);
        position = lineBreak;
    }
    return Acceptable;
}

QtSecureTextField::QtSecureTextField(Rect frame) {
    field_->setEchoMode(QLineEdit::Password);
    maskPasswordTextEvents();
    field_->setValidator(&singleLine_);
    field_->setMinimumSize(logicalPixels(frame.size.width), logicalPixels(frame.size.height));
}

void QtSecureTextField::setPlaceholderString(const std::string& placeholder) {
    field_->setPlaceholderText(qtText(placeholder));
    // Qt gives a placeholder to screen readers as a description only.
    field_->setAccessibleName(field_->placeholderText());
}

// The field's text, and Qt's edit history of it (kept character by
// character, though undo is off in password mode), stay with the widget
// until the alert is released right after this is read; Qt frees that
// memory without wiping it. Our copy is on the heap, never in a short
// string's inline buffer, so that moving it copies no bytes and the caller's
// wipe reaches the only copy; the UTF-8 buffer in between is wiped here.
std::string QtSecureTextField::stringValue() const {
    QByteArray bytes = field_->text().toUtf8();
    std::string text;
    text.reserve(std::max<std::size_t>(static_cast<std::size_t>(bytes.size()), 64));
    text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return text;
}

std::shared_ptr<LayoutDimension> QtSecureTextField::widthAnchor() {
    return std::make_shared<QtWidthAnchor>(*field_);
}

} // namespace platform::qt

namespace platform {

std::shared_ptr<SecureTextField> SecureTextField::initWithFrame(Rect frame) {
    qt::ensureApplication();
    return std::make_shared<qt::QtSecureTextField>(frame);
}

} // namespace platform
