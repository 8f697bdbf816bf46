// The desktop's look from Qt's own themes, with no other toolkit in the
// process.
#pragma once

#include <QFont>

#include <optional>
#include <string>
#include <string_view>

namespace platform::qt {

// Qt's built-in theme for the first desktop it knows in XDG_CURRENT_DESKTOP
// (a colon-separated list, in any letter case): "kde" for KDE (colours and
// fonts from kdeglobals), "gnome" for GNOME and the desktops Qt counts as
// GTK-based (button order Cancel | OK), else "generic".
//
// Qt itself, for those GTK-based desktops, first tries its GTK 3 theme
// plugin, which loads GTK and lets it write dconf's files and change the
// environment while other threads run; and it tries a plugin for every name
// before its built-in themes, so naming a theme alone does not stop it.
const char* builtInThemeName(std::string_view currentDesktop);

// Before QApplication: Qt then takes the theme named in its arguments and no
// theme of the desktop's own, so no theme plugin is ever loaded.
void chooseBuiltInThemeOnly();

// True when the theme's palette is one the user chose: KDE's theme with
// colours in a kdeglobals (a dark one too), where Qt finds it.
bool themePaletteIsTheUsers(std::string_view theme);

// GNOME's interface font from its name as GNOME gives it ("Cantarell 11":
// the family, then the size in points), or nothing for a name without a size.
std::optional<QFont> gnomeInterfaceFont(const std::string& name);

// GNOME's interface font, where the theme is GNOME's and the desktop has
// published it: Qt's built-in GNOME theme knows only "Sans Serif" at 9
// points, and only GTK reads GNOME's settings.
void applyInterfaceFont(std::string_view theme, const std::optional<std::string>& name);

} // namespace platform::qt
