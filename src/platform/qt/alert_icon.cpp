#include "platform/qt/alert_icon.h"

#include <QIcon>
#include <QStyle>

namespace platform::qt {

void showAlertIcon(QDialog& dialog, QLabel& label) {
    const QStyle& style = *dialog.style();
    const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-password"),
                                        style.standardIcon(QStyle::SP_MessageBoxInformation));
    const int size = style.pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    dialog.setWindowIcon(icon);
    label.setPixmap(icon.pixmap(QSize(size, size), dialog.devicePixelRatio()));
    label.setFixedSize(size, size);
}

} // namespace platform::qt
