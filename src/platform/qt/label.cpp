/*
 * Puts the toolkit's text field, font and colour interfaces on QLabel and Qt's font and palette
 * classes. Sizes asked for in points pass through logicalPixels, and a wrapping label works out
 * its own size from its text and preferred width. The factory functions at the end make the
 * application first, since fonts, palettes and widgets depend on it.
 */
#include "platform/qt/label.h"

#include "platform/qt/application.h"
#include "platform/qt/palette.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>

namespace platform::qt {

void WrappingLabel::setPreferredWidth(int width) {
    preferredWidth_ = width;
    updateGeometry();
}

QSize WrappingLabel::sizeForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The widest line without wrapping, plus the margins that QLabel adds around it. With 120
    // pixels of text and a limit of 300 the label is 120 wide, not 300.
    const int unwrapped =
        fontMetrics().size(0, text()).width() + margins.left() + margins.right() + 2 * margin();
    const int fitted = std::min(width, unwrapped);
    const int height = wordWrap() ? heightForWidth(fitted) : QLabel::sizeHint().height();
    return {fitted, std::min(height, maximumHeight())};
}

QSize WrappingLabel::sizeHint() const {
    return wordWrap() && preferredWidth_ > 0 ? sizeForWidth(preferredWidth_) : QLabel::sizeHint();
}

QtTextField::QtTextField(const std::string& text) {
    label_->setTextFormat(Qt::PlainText);
    label_->setText(qtText(text));
}

void QtTextField::setFont(std::shared_ptr<Font> font) {
    label_->setFont(dynamic_cast<const QtFont&>(*font).font());
    // The limit is kept in pixels, so it must follow the new font's line spacing.
    applyLineLimit();
}

void QtTextField::setTextColor(std::shared_ptr<Color> color) {
    // Changes a copy of the label's palette, so its other colours stay as they are.
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, dynamic_cast<const QtColor&>(*color).color());
    label_->setPalette(palette);
}

void QtTextField::setLineBreakMode(LineBreakMode mode) {
    label_->setWordWrap(mode != LineBreakMode::byClipping);
}

void QtTextField::setMaximumNumberOfLines(long lines) {
    lines_ = lines;
    applyLineLimit();
}

void QtTextField::setPreferredMaxLayoutWidth(double width) {
    label_->setPreferredWidth(logicalPixels(width));
}

// The narrower of the offered and the preferred width counts; a preferred width of 0 means none
// was set.
Size QtTextField::sizeThatFits(Size size) {
    int width = logicalPixels(size.width);
    if (label_->preferredWidth() > 0) {
        width = std::min(width, label_->preferredWidth());
    }
    const QSize fitted = label_->sizeForWidth(width);
    return {double(fitted.width()), std::min(size.height, double(fitted.height()))};
}

void QtTextField::applyLineLimit() {
    const QMargins margins = label_->contentsMargins();
    // Two lines at a spacing of 17 with no margins give 34 pixels. Zero lines means no limit,
    // which is also the state before any limit is set.
    const double height = double(label_->fontMetrics().lineSpacing()) * double(lines_) +
                          margins.top() + margins.bottom();
    label_->setMaximumHeight(lines_ > 0 ? logicalPixels(height) : QWIDGETSIZE_MAX);
}

} // namespace platform::qt

namespace platform {

// The theme's small font where it has a smaller one; otherwise the general
// font scaled as AppKit scales its small size, though not below 8 points.
double Font::smallSystemFontSize() {
    qt::ensureApplication();
    const double general = QFontInfo(QApplication::font()).pointSizeF();
    const double small =
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pointSizeF();
    if (small < general) {
        return small;
    }
    // A general size of 13 gives 11. At 9 the scaled 7.6 is raised to 8, and at 7 the result stays
    // 7, so small text is never larger than the general font.
    return std::max(general * 11 / 13, std::min(general, 8.0));
}

std::shared_ptr<Font> Font::systemFontOfSize(double size) {
    qt::ensureApplication();
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    return std::make_shared<qt::QtFont>(font);
}

std::shared_ptr<Color> Color::secondaryLabelColor() {
    qt::ensureApplication();
    return std::make_shared<qt::QtColor>(qt::secondaryTextColor(QApplication::palette()));
}

std::shared_ptr<TextField> TextField::labelWithString(const std::string& text) {
    qt::ensureApplication();
    return std::make_shared<qt::QtTextField>(text);
}

} // namespace platform
