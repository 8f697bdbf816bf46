// The stack of views, and the width constraint that holds a view in it.
#pragma once

#include "platform/toolkit/qt/views/view.h"

#include <QBoxLayout>
#include <QPointer>

#include <utility>
#include <vector>

namespace platform::qt {

// Keeps a widget at one width while active, as a width constraint would.
class QtWidthConstraint final : public LayoutConstraint {
  public:
    QtWidthConstraint(QPointer<QWidget> widget, int width) : widget_(widget), width_(width) {}
    void setActive(bool active) override;

  private:
    QPointer<QWidget> widget_;
    int width_;
    bool active_ = false;
    std::pair<int, int> previous_;
};

class QtWidthAnchor final : public LayoutDimension {
  public:
    explicit QtWidthAnchor(QWidget& widget) : widget_(&widget) {}
    std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) override;

  private:
    QPointer<QWidget> widget_;
};

class QtStackView final : public StackView, public QtView {
  public:
    explicit QtStackView(const std::vector<std::shared_ptr<View>>& views);

    void setOrientation(UserInterfaceLayoutOrientation orientation) override;
    void setAlignment(LayoutAttribute alignment) override;
    void setSpacing(double spacing) override { layout_.setSpacing(logicalPixels(spacing)); }
    double spacing() const override { return layout_.spacing(); }
    // The stack is at least this large; it grows where its views need more.
    void setFrame(Rect frame) override;

    QWidget& widget() override { return *widget_; }

  private:
    std::unique_ptr<QWidget> widget_ = std::make_unique<QWidget>();
    QBoxLayout layout_{QBoxLayout::TopToBottom, widget_.get()};
    std::vector<PlacedView> views_;
};

} // namespace platform::qt
