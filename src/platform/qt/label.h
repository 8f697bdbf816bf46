// Labels: the hint under the field, with its font and colour.
#pragma once

#include "platform/qt/view.h"

#include <QColor>
#include <QFont>
#include <QLabel>

namespace platform::qt {

class QtFont final : public Font {
  public:
    explicit QtFont(QFont font) : font_(std::move(font)) {}
    const QFont& font() const { return font_; }

  private:
    QFont font_;
};

class QtColor final : public Color {
  public:
    explicit QtColor(QColor color) : color_(color) {}
    QColor color() const { return color_; }

  private:
    QColor color_;
};

// A label that wraps at its preferred width. QLabel on its own narrows a
// short paragraph into a column of half its width.
class WrappingLabel final : public QLabel {
  public:
    void setPreferredWidth(int width);
    // As wide as the text, up to the width, and as high as that takes.
    QSize sizeForWidth(int width) const;
    QSize sizeHint() const override;
    int preferredWidth() const { return preferredWidth_; }

  private:
    int preferredWidth_ = 0;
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
    void applyLineLimit();

    std::unique_ptr<WrappingLabel> label_ = std::make_unique<WrappingLabel>();
    long lines_ = 0;
};

} // namespace platform::qt
