#include "platform/toolkit/qt/views/view.h"

#include "platform/foundation/text/unicode.h"

#include <algorithm>
#include <cmath>

namespace platform::qt {

// Whole: Qt's plain UTF-8 conversion drops a leading U+FEFF.
QString qtText(const std::string& text) {
    return QStringView(utf16FromUtf8(text)).toString();
}

int logicalPixels(double points) {
    return static_cast<int>(std::clamp(std::ceil(points), 0.0, double{QWIDGETSIZE_MAX}));
}

QWidget& widgetOf(const std::shared_ptr<View>& view) {
    return dynamic_cast<QtView&>(*view).widget();
}

} // namespace platform::qt
