/*
 * Arranges views in a row or column with a QBoxLayout, and fixes a widget's width while a
 * constraint is active. The constructor moves each view's widget into the stack's own and keeps
 * the view alive through a PlacedView. Alignment is applied to each widget in turn, so it covers
 * the views given at construction.
 */
#include "platform/toolkit/qt/views/stack.h"

#include "platform/toolkit/qt/desktop/application.h"

namespace platform::qt {
namespace {

Qt::Alignment qtAlignment(LayoutAttribute alignment) {
    switch (alignment) {
    case LayoutAttribute::left:
    case LayoutAttribute::leading:
        return Qt::AlignLeading;
    case LayoutAttribute::right:
        return Qt::AlignTrailing;
    case LayoutAttribute::top:
        return Qt::AlignTop;
    case LayoutAttribute::bottom:
        return Qt::AlignBottom;
    }
    return {};
}

} // namespace

void QtWidthConstraint::setActive(bool active) {
    // The widget may be gone before the constraint. A repeated activation must stop here too: with
    // a width of 200 it would save 200 and 200 as the earlier limits, and deactivating would no
    // longer free the widget.
    if (!widget_ || active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        previous_ = {widget_->minimumWidth(), widget_->maximumWidth()};
        widget_->setFixedWidth(width_);
    } else {
        widget_->setMinimumWidth(previous_.first);
        widget_->setMaximumWidth(previous_.second);
    }
}

std::shared_ptr<LayoutConstraint> QtWidthAnchor::constraintEqualToConstant(double constant) {
    return std::make_shared<QtWidthConstraint>(widget_, logicalPixels(constant));
}

QtStackView::QtStackView(const std::vector<std::shared_ptr<View>>& views) {
    layout_.setContentsMargins(0, 0, 0, 0);
    for (const auto& view : views) {
        views_.emplace_back(view);
        // Adding the widget makes it a child of widget_. As views_ is declared last it is
        // destroyed first, which takes the widgets out before widget_ would delete them.
        layout_.addWidget(&views_.back().widget());
    }
}

void QtStackView::setOrientation(UserInterfaceLayoutOrientation orientation) {
    layout_.setDirection(orientation == UserInterfaceLayoutOrientation::vertical
                             ? QBoxLayout::TopToBottom
                             : QBoxLayout::LeftToRight);
}

void QtStackView::setAlignment(LayoutAttribute alignment) {
    for (const auto& view : views_) {
        layout_.setAlignment(&view.widget(), qtAlignment(alignment));
    }
}

void QtStackView::setFrame(Rect frame) {
    widget_->setMinimumSize(logicalPixels(frame.size.width), logicalPixels(frame.size.height));
}

} // namespace platform::qt

namespace platform {

std::shared_ptr<StackView>
StackView::stackViewWithViews(const std::vector<std::shared_ptr<View>>& views) {
    qt::ensureApplication();
    return std::make_shared<qt::QtStackView>(views);
}

} // namespace platform
