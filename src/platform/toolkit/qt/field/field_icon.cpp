/*
 * Renders a caller's drawing into a transparent pixmap and returns it as an icon.
 */
#include "platform/toolkit/qt/field/field_icon.h"

#include <QPen>
#include <QPixmap>
#include <QStyle>

namespace platform::qt {

QIcon drawnFieldIcon(const QWidget& field, const FieldIconDrawing& draw) {
    const int size = field.style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, &field);
    const qreal ratio = field.devicePixelRatioF();
    // Allocated in device pixels but drawn in logical ones: size 16 at ratio 2 makes 32 by 32
    // pixels, with a unit of 1.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    const qreal unit = size / 16.0;
    const QColor color = field.palette().color(QPalette::Text);
    {
        // The painter must end before the pixmap is used.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1.25 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw(painter, unit, color);
    }
    return QIcon(pixmap);
}

} // namespace platform::qt
