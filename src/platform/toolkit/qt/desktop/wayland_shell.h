// What the dialog learns from and tells the Wayland compositor about its
// window, beyond what Qt speaks. Where the display is not Wayland there is
// nothing to learn or tell.
#pragma once

class QWidget;

namespace platform::qt {

// False on a Wayland compositor that does not offer to draw window frames
// (xdg-decoration: mutter, weston) or that says it draws none (kwin without
// a decoration plugin). Qt then draws none either, as it draws its own only
// with a GPU buffer integration; the dialog draws a title bar.
bool compositorDrawsFrames();

// Asks the compositor to place the window as a modal dialog, where it speaks
// GNOME's shell protocol: mutter then centres it on the monitor, as it does
// GTK's dialogs. Called between showing the window and its first frame.
void placeAsDialog(QWidget& window);

} // namespace platform::qt
