// What screen readers are told of the alert beyond what Qt tells of its
// widgets: that it is modal, what it is about, and its parts in the order
// they show.
#pragma once

#include "platform/toolkit/qt/window/alert.h"

#include <memory>

namespace platform::qt {

// While it lives, no change of the keyboard focus reaches screen readers:
// for a focus that leaves a widget and comes back within one change of the
// dialog, which they would announce as the user moving it.
class QuietFocusChanges {
  public:
    QuietFocusChanges();
    ~QuietFocusChanges();
    QuietFocusChanges(const QuietFocusChanges&) = delete;
    QuietFocusChanges& operator=(const QuietFocusChanges&) = delete;

  private:
    struct Filter;
    std::unique_ptr<Filter> filter_;
};

// The labels in the view, which joins an alert that shows, are told to
// screen readers as news, which they announce as it shows.
void tellAsNews(QWidget& view);

// From this call on, the alerts' windows say that they are modal.
void tellAlertsModal();

// Describes each field in the alert's accessory view by the informative text
// (the start of a long one) and the labels beside it; when that text is in a
// scrolling view, describes the alert by it too and names the view by the
// message; and puts the buttons last among the dialog's parts, where they
// show.
void describeAlert(AlertDialog& dialog, const QString& informativeText);

} // namespace platform::qt
