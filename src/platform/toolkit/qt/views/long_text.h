// The informative text: a wrapping label when it is short, a read-only view
// that scrolls when it is long.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace platform::qt {

// The texts are never narrower than this, nor than the accessory view.
inline constexpr int minimumTextWidth = 300;

// A label, or the scrolling view for a text a label can't show well, in the
// font and on the screen of the widget that will hold it.
std::unique_ptr<QWidget> informativeTextWidget(const QString& text, const QWidget& holder);

// Sets the widget to the width; a scrolling view also gets the height of its
// text, up to its limit.
void fitTextWidth(QWidget& widget, const QString& text, int width);

} // namespace platform::qt
