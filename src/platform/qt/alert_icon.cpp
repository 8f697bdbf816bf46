#include "platform/qt/alert_icon.h"

#include <QIcon>
#include <QStyle>

namespace platform::qt {
namespace {

// The theme's password icon, else the style's information sign. Where no
// desktop names an icon theme, Qt's theme is hicolor, every theme's fallback
// by the icon theme rules, which holds applications' icons and not this one:
// reading its index costs some 15 ms before the dialog shows, for nothing.
QIcon passwordIcon(const QStyle& style) {
    const QIcon sign = style.standardIcon(QStyle::SP_MessageBoxInformation);
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QStringLiteral("hicolor")) {
        return sign;
    }
    return QIcon::fromTheme(QStringLiteral("dialog-password"), sign);
}

} // namespace

void showAlertIcon(QDialog& dialog, QLabel& label) {
    const QStyle& style = *dialog.style();
    const QIcon icon = passwordIcon(style);
    const int size = style.pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    dialog.setWindowIcon(icon);
    label.setPixmap(icon.pixmap(QSize(size, size), dialog.devicePixelRatio()));
    label.setFixedSize(size, size);
}

} // namespace platform::qt
