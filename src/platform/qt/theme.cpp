/*
 * Chooses one of Qt's built-in themes from the desktop's name, and settles which of the user's own
 * colours and fonts apply to it. The name that builtInThemeName returns is what the palette and
 * font functions compare against, so a change to its strings must be made in all of them.
 */
#include "platform/qt/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace platform::qt {
namespace {

// The desktops whose look Qt takes from GTK.
constexpr std::array<std::string_view, 6> gtkBasedDesktops{"GNOME", "X-CINNAMON", "UNITY",
                                                           "MATE",  "XFCE",       "LXDE"};

std::string upperCased(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

} // namespace

const char* builtInThemeName(std::string_view currentDesktop) {
    const std::string desktops = upperCased(currentDesktop);
    // Views into the upper-cased copy, which must live as long as the loop. For "ubuntu:GNOME" the
    // first pass takes "UBUNTU", matches nothing and drops seven characters; the second takes
    // "GNOME" and returns "gnome".
    std::string_view rest = desktops;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(':'), rest.size());
        const std::string_view name = rest.substr(0, end);
        if (name == "KDE") {
            return "kde";
        }
        if (std::find(gtkBasedDesktops.begin(), gtkBasedDesktops.end(), name) !=
            gtkBasedDesktops.end()) {
            return "gnome";
        }
        // The last entry has no colon after it, so end + 1 would pass the end of the view, which
        // remove_prefix does not allow.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return "generic";
}

// Not desktop-aware, Qt asks the platform for no theme names beyond
// "generic"; the name in the arguments comes first (and wins over
// QT_QPA_PLATFORMTHEME). No theme plugin answers to these names.
void chooseBuiltInThemeOnly() {
    QGuiApplication::setDesktopSettingsAware(false);
}

bool themePaletteIsTheUsers(std::string_view theme) {
    if (theme != "kde") {
        return false;
    }
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return std::any_of(folders.begin(), folders.end(), [](const QString& folder) {
        const QString path = folder + QStringLiteral("/kdeglobals");
        if (!QFileInfo(path).isFile()) {
            return false;
        }
        // A kdeglobals without this group sets no window colours, so the search goes on to the
        // next folder.
        const QSettings settings(path, QSettings::IniFormat);
        return settings.childGroups().contains(QStringLiteral("Colors:Window"));
    });
}

std::optional<QFont> gnomeInterfaceFont(const std::string& name) {
    const QString text = QString::fromStdString(name).trimmed();
    // The family may hold spaces itself, so the last one splits: "Noto Sans 10.5" gives "Noto
    // Sans" and 10.5. Without a space the index is -1, and a bare "11" is refused although it
    // reads as a number.
    const qsizetype split = text.lastIndexOf(u' ');
    bool isNumber = false;
    const double size = text.mid(split + 1).toDouble(&isNumber);
    if (split <= 0 || !isNumber || size <= 0) {
        return std::nullopt;
    }
    QFont font(text.left(split).trimmed());
    font.setPointSizeF(size);
    return font;
}

void applyInterfaceFont(std::string_view theme, const std::optional<std::string>& name) {
    if (theme != "gnome" || !name) {
        return;
    }
    // A name that can't be read leaves the application's font as it was.
    if (const std::optional<QFont> font = gnomeInterfaceFont(*name)) {
        QApplication::setFont(*font);
    }
}

} // namespace platform::qt
