// Labels: the hint under the field, with its font and colour.
#pragma once

#include "platform/toolkit/qt/views/view.h"

#include <QColor>
#include <QFont>
#include <QLabel>

#include <memory>

namespace platform::qt {

// The system font at a size, taken from the application's font when it is
// used: the desktop's font may come after the label is made. At the small
// system size it stays at the small size of whichever font is in force.
class QtFont final : public Font {
  public:
    explicit QtFont(double size);
    QFont font() const;

  private:
    double size_;
    bool small_;
};

// A colour derived from the palette in force, as the secondary text's is, so
// that it follows a palette that changes while it is shown.
class QtColor final : public Color {
  public:
    using FromPalette = QColor (*)(const QPalette& palette);
    explicit QtColor(FromPalette fromPalette) : fromPalette_(fromPalette) {}
    QColor color(const QPalette& palette) const { return fromPalette_(palette); }

  private:
    FromPalette fromPalette_;
};

// A label that wraps at its preferred width (QLabel on its own narrows a
// short paragraph into a column of half its width), in a font and colour of
// its own, up to a number of lines, all made again when the application's
// font or palette changes.
class WrappingLabel final : public QLabel {
  public:
    WrappingLabel();

    void setPreferredWidth(int width);
    // As wide as the text, up to the width, and as high as that takes.
    QSize sizeForWidth(int width) const;
    QSize sizeHint() const override;
    int preferredWidth() const { return preferredWidth_; }

    void setOwnFont(std::shared_ptr<const QtFont> font);
    void setOwnColor(std::shared_ptr<const QtColor> color);
    // No limit for 0.
    void setMaximumLines(long lines);

  protected:
    // Qt tells the application, and the windows, of a new font or palette;
    // a widget with a font or colour of its own hears of it from there.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applyFont();
    void applyColor();
    void applyLineLimit();

    int preferredWidth_ = 0;
    std::shared_ptr<const QtFont> font_;
    std::shared_ptr<const QtColor> color_;
    long lines_ = 0;
};

class QtTextField final : public TextField, public QtView {
  public:
    explicit QtTextField(const std::string& text);

    void setFont(std::shared_ptr<Font> font) override;
    void setTextColor(std::shared_ptr<Color> color) override;
    // QLabel wraps at word boundaries or not at all.
    void setLineBreakMode(LineBreakMode mode) override;
    void setMaximumNumberOfLines(long lines) override;
    void setPreferredMaxLayoutWidth(double width) override;
    Size sizeThatFits(Size size) override;

    QWidget& widget() override { return *label_; }

  private:
    std::unique_ptr<WrappingLabel> label_ = std::make_unique<WrappingLabel>();
};

} // namespace platform::qt
