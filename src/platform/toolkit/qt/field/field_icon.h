// The small signs drawn in a password field's icon space.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace platform::qt {

// Draws on a grid of 16 by 16 units, at the size the style gives a line
// edit's icons; the painter starts with an antialiased, round pen of the
// field's text colour.
using FieldIconDrawing = std::function<void(QPainter& painter, qreal unit, const QColor& color)>;

QIcon drawnFieldIcon(const QWidget& field, const FieldIconDrawing& draw);

} // namespace platform::qt
