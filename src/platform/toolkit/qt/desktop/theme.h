// The desktop's look from Qt's own themes, with no other toolkit in the
// process.
#pragma once

#include <QFont>
#include <QStringList>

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

// The folders where Qt will look for theme plugins when the application is
// made (QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH included).
QStringList themePluginFolders();

// True when a theme plugin in the folders answers to the name. Qt matches a
// plugin's names in any letter case.
bool themePluginClaims(std::string_view name, const QStringList& folders);

// Qt's built-in theme for the desktop, unless a theme plugin in the folders
// answers to its name; then "generic", and the dialog's own palette. Qt
// tries a plugin for a name before its built-in theme of that name, and
// only the exact name reaches the built-in theme: KDE's own Qt 6 plugin
// answers to "kde", and a GNOME plugin may answer to "gnome".
const char* unclaimedThemeName(std::string_view currentDesktop, const QStringList& pluginFolders);

// Before QApplication: Qt then takes the theme named in its arguments and no
// theme of the desktop's own, so where no plugin answers to that name (see
// unclaimedThemeName), no theme plugin is loaded.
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
