/*
 * Shows text in a QLabel whose font, colour, wrapping width and line limit can each be set, and
 * measures it for a given width. QtTextField turns the toolkit's calls into Qt values and hands
 * them to its WrappingLabel. The label keeps the font and colour as recipes rather than results,
 * and works them out again when the application reports a new font or palette. The factories at
 * the end create the application first, since fonts and palettes depend on it.
 */
#include "platform/toolkit/qt/views/label.h"

#include "platform/toolkit/qt/desktop/application.h"
#include "platform/toolkit/qt/desktop/palette.h"

#include <QEvent>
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
    // Measured without wrapping, so a short text keeps its own width: 180 pixels of text offered
    // 300 gives 180, while 500 pixels of text gives 300 and wraps.
    const int unwrapped =
        fontMetrics().size(0, text()).width() + margins.left() + margins.right() + 2 * margin();
    const int fitted = std::min(width, unwrapped);
    const int height = wordWrap() ? heightForWidth(fitted) : QLabel::sizeHint().height();
    // The maximum height carries the line limit set by applyLineLimit.
    return {fitted, std::min(height, maximumHeight())};
}

QSize WrappingLabel::sizeHint() const {
    // A preferred width of 0 means none was set, and QLabel's own hint stands.
    return wordWrap() && preferredWidth_ > 0 ? sizeForWidth(preferredWidth_) : QLabel::sizeHint();
}

WrappingLabel::WrappingLabel() {
    qApp->installEventFilter(this);
}

bool WrappingLabel::eventFilter(QObject* watched, QEvent* event) {
    // An application-wide filter sees every widget's events, so only those sent to the application
    // itself count. Returning false lets each event go on to its receiver.
    if (watched == qApp && event->type() == QEvent::ApplicationFontChange) {
        applyFont();
    } else if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        applyColor();
    }
    return false;
}

void WrappingLabel::setOwnFont(std::shared_ptr<const QtFont> font) {
    font_ = std::move(font);
    applyFont();
}

void WrappingLabel::setOwnColor(std::shared_ptr<const QtColor> color) {
    color_ = std::move(color);
    applyColor();
}

void WrappingLabel::setMaximumLines(long lines) {
    lines_ = lines;
    applyLineLimit();
}

void WrappingLabel::applyFont() {
    if (font_) {
        setFont(font_->font());
    }
    // The limit is kept in pixels, so it has to follow the new font's line spacing, even where no
    // own font is set.
    applyLineLimit();
}

void WrappingLabel::applyColor() {
    if (!color_) {
        return;
    }
    // Its own text colour only: the rest follows the window's palette.
    QPalette own;
    // Derived from the application's palette, not the label's, which already holds the earlier
    // derived colour.
    own.setColor(QPalette::WindowText, color_->color(QApplication::palette()));
    setPalette(own);
}

void WrappingLabel::applyLineLimit() {
    const QMargins margins = contentsMargins();
    // Two lines at a spacing of 17, without margins, give 34 pixels. Computed as a double, so a
    // huge line count can't overflow; logicalPixels clamps it.
    const double height =
        double(fontMetrics().lineSpacing()) * double(lines_) + margins.top() + margins.bottom();
    setMaximumHeight(lines_ > 0 ? logicalPixels(height) : QWIDGETSIZE_MAX);
}

// The exact comparison holds for a size that came from smallSystemFontSize() under the same
// application font; font() then asks for the small size anew each time.
QtFont::QtFont(double size) : size_(size), small_(size == Font::smallSystemFontSize()) {}

QFont QtFont::font() const {
    QFont font = QApplication::font();
    font.setPointSizeF(small_ ? Font::smallSystemFontSize() : size_);
    return font;
}

QtTextField::QtTextField(const std::string& text) {
    label_->setTextFormat(Qt::PlainText);
    label_->setText(qtText(text));
}

void QtTextField::setFont(std::shared_ptr<Font> font) {
    // A font of another class casts to null, which leaves the label's present font as it is.
    label_->setOwnFont(std::dynamic_pointer_cast<const QtFont>(std::move(font)));
}

void QtTextField::setTextColor(std::shared_ptr<Color> color) {
    label_->setOwnColor(std::dynamic_pointer_cast<const QtColor>(std::move(color)));
}

void QtTextField::setLineBreakMode(LineBreakMode mode) {
    label_->setWordWrap(mode != LineBreakMode::byClipping);
}

void QtTextField::setMaximumNumberOfLines(long lines) {
    label_->setMaximumLines(lines);
}

void QtTextField::setPreferredMaxLayoutWidth(double width) {
    label_->setPreferredWidth(logicalPixels(width));
}

Size QtTextField::sizeThatFits(Size size) {
    int width = logicalPixels(size.width);
    // The preferred width only narrows the offer: 400 offered with 300 preferred measures at 300.
    if (label_->preferredWidth() > 0) {
        width = std::min(width, label_->preferredWidth());
    }
    const QSize fitted = label_->sizeForWidth(width);
    return {double(fitted.width()), std::min(size.height, double(fitted.height()))};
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
    // 13 points give 11; 9 would give 7.6 and is raised to 8; 7 stays 7, as the inner min keeps
    // the result from exceeding the general size.
    return std::max(general * 11 / 13, std::min(general, 8.0));
}

std::shared_ptr<Font> Font::systemFontOfSize(double size) {
    qt::ensureApplication();
    return std::make_shared<qt::QtFont>(size);
}

std::shared_ptr<Color> Color::secondaryLabelColor() {
    qt::ensureApplication();
    return std::make_shared<qt::QtColor>(&qt::secondaryTextColor);
}

std::shared_ptr<TextField> TextField::labelWithString(const std::string& text) {
    qt::ensureApplication();
    return std::make_shared<qt::QtTextField>(text);
}

} // namespace platform
