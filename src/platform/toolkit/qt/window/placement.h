// Where the dialog opens.
#pragma once

class QWidget;

namespace platform::qt {

// On X11: in the middle of the monitor the pointer is on, the window
// manager's frame included, as far as the window manager tells its size
// before the window shows. Elsewhere the compositor places the window.
void placeInTheMiddle(QWidget& window);

} // namespace platform::qt
