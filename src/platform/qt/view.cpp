#include "platform/qt/view.h"

#include <algorithm>
#include <cmath>

namespace platform::qt {

QString qtText(const std::string& text) {
    return QString::fromStdString(text);
}

int logicalPixels(double points) {
    return static_cast<int>(std::clamp(std::ceil(points), 0.0, double{QWIDGETSIZE_MAX}));
}

QWidget& widgetOf(const std::shared_ptr<View>& view) {
    return dynamic_cast<QtView&>(*view).widget();
}

} // namespace platform::qt
