// The alert's picture, which is also its window's icon.
#pragma once

#include <QDialog>
#include <QLabel>

namespace platform::qt {

// The icon theme's password dialog icon, at the size the style gives a
// message box's icon; where the theme has none, the style's information
// sign. A Mac alert shows its application's icon in the same place.
void showAlertIcon(QDialog& dialog, QLabel& label);

} // namespace platform::qt
