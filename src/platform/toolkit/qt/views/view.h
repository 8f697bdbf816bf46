// What the Qt views share: the widget that shows a view, a view placed inside
// a container, and the conversions from the toolkit's points and texts.
//
// Ownership: each view owns its widget. A container (the alert, a stack)
// holds its views and, when it goes, takes their widgets out of its own
// before Qt would delete them as children, so a view that has another owner
// lives on. The application object is never destroyed (application.h).
#pragma once

#include "platform/toolkit/toolkit.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

namespace platform::qt {

QString qtText(const std::string& text);

// Points become whole logical pixels, an unbounded size the largest Qt takes.
int logicalPixels(double points);

// Implemented by every view here: the widget that shows it.
class QtView {
  public:
    virtual QWidget& widget() = 0;

  protected:
    ~QtView() = default;
};

QWidget& widgetOf(const std::shared_ptr<View>& view);

// A view placed inside a container's widget, held for as long as it stays there.
class PlacedView {
  public:
    explicit PlacedView(std::shared_ptr<View> view) : view_(std::move(view)) {}
    PlacedView(PlacedView&&) noexcept = default;
    PlacedView& operator=(PlacedView&&) = delete;
    ~PlacedView() {
        if (view_ && placed_) {
            widget().setParent(nullptr);
        }
    }

    QWidget& widget() const { return widgetOf(view_); }
    // The widget has moved into another container: it stays there when this goes.
    void leaveInPlace() { placed_ = false; }

  private:
    std::shared_ptr<View> view_;
    bool placed_ = true;
};

} // namespace platform::qt
