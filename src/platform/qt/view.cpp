/*
 * Conversions shared by the Qt views: text to QString, points to whole pixels, and a toolkit view
 * to its widget.
 */
#include "platform/qt/view.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace platform::qt {

// Whole: Qt's plain UTF-8 conversion drops a leading U+FEFF.
QString qtText(const std::string& text) {
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return toUtf16(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

int logicalPixels(double points) {
    // Rounds up so that content isn't cut: 12.2 becomes 13. Negative sizes become 0.
    return static_cast<int>(std::clamp(std::ceil(points), 0.0, double{QWIDGETSIZE_MAX}));
}

QWidget& widgetOf(const std::shared_ptr<View>& view) {
    return dynamic_cast<QtView&>(*view).widget();
}

} // namespace platform::qt
