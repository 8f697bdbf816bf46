/*
 * Decides which of Qt's themes to ask for and then fits the application to it. unclaimedThemeName
 * turns the desktop list into a theme name through builtInThemeName and gives it up for "generic"
 * when themePluginClaims finds a plugin of that name in the folders passed in, which
 * themePluginFolders can supply. Plugins are judged by their metadata alone.
 * chooseBuiltInThemeOnly has to run before the application is made. The chosen name later tells
 * themePaletteIsTheUsers and applyInterfaceFont whether they have anything to do.
 */
#include "platform/toolkit/qt/desktop/theme.h"

#include "platform/foundation/settings/environment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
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

// What a theme plugin's metadata names as its interface.
constexpr const char* themePluginInterface =
    "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1";

// toupper is undefined for negative values, hence the unsigned char.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Read from the plugin's metadata, as Qt reads it: the plugin is not loaded.
bool isThemePluginAnsweringTo(const QFileInfo& file, const QString& name) {
    // Goes by the file name alone, so files that are no libraries are never opened for metadata.
    if (!QLibrary::isLibrary(file.fileName())) {
        return false;
    }
    const QJsonObject metadata = QPluginLoader(file.filePath()).metaData();
    // A file without plugin metadata gives an empty object, whose IID reads as an empty string and
    // fails here too.
    if (metadata.value(QStringLiteral("IID")).toString() != themePluginInterface) {
        return false;
    }
    // A missing or mistyped level turns into an empty object or array, so such a plugin answers to
    // no name.
    const QJsonArray keys = metadata.value(QStringLiteral("MetaData"))
                                .toObject()
                                .value(QStringLiteral("Keys"))
                                .toArray();
    return std::any_of(keys.begin(), keys.end(), [&](const QJsonValue& key) {
        return key.toString().compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// The pointer returned is to a string literal, so it stays valid without an owner.
const char* builtInThemeName(std::string_view currentDesktop) {
    // The views below point into this copy, which therefore has to outlive the loop.
    const std::string desktops = upperCased(currentDesktop);
    std::string_view rest = desktops;
    while (!rest.empty()) {
        // Without a colon find gives npos, which min turns into the length of what is left.
        const std::size_t end = std::min(rest.find(':'), rest.size());
        const std::string_view name = rest.substr(0, end);
        // The list is in order of preference and the first known name decides: "GNOME:KDE" gives
        // "gnome".
        if (name == "KDE") {
            return "kde";
        }
        if (std::find(gtkBasedDesktops.begin(), gtkBasedDesktops.end(), name) !=
            gtkBasedDesktops.end()) {
            return "gnome";
        }
        // Drops the name and its colon, and no more than there is. "ubuntu:GNOME" loses 7
        // characters and leaves "GNOME"; there end + 1 is 6, cut to 5, and the loop ends.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return "generic";
}

// As Qt looks: "platformthemes" in each library path (the application's
// folder is one once it is made); with a platform plugin path, that folder
// joins them, and each is also looked in itself.
QStringList themePluginFolders() {
    QStringList roots = QCoreApplication::libraryPaths();
    // Follows the link to the program's file and gives its folder, so the folder is known even
    // before the application exists.
    roots.append(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    QStringList folders;
    if (const auto platformPlugins = environmentValue("QT_QPA_PLATFORM_PLUGIN_PATH")) {
        roots.append(QString::fromStdString(*platformPlugins));
        // Copied before the loop, so that the roots themselves come first and their
        // "platformthemes" folders after them.
        folders = roots;
    }
    for (const QString& root : roots) {
        folders.append(root + QStringLiteral("/platformthemes"));
    }
    return folders;
}

bool themePluginClaims(std::string_view name, const QStringList& folders) {
    // A string_view need not end in a null character, so its length is passed along.
    const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        // A folder that does not exist lists no files and so claims nothing.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        return std::any_of(files.begin(), files.end(), [&](const QFileInfo& file) {
            return isThemePluginAnsweringTo(file, key);
        });
    });
}

const char* unclaimedThemeName(std::string_view currentDesktop, const QStringList& pluginFolders) {
    const char* theme = builtInThemeName(currentDesktop);
    // With "generic" both branches agree, so a plugin of that name changes nothing.
    return themePluginClaims(theme, pluginFolders) ? "generic" : theme;
}

// Not desktop-aware, Qt asks the platform for no theme names beyond
// "generic"; the name in the arguments comes first (and wins over
// QT_QPA_PLATFORMTHEME).
void chooseBuiltInThemeOnly() {
    QGuiApplication::setDesktopSettingsAware(false);
}

bool themePaletteIsTheUsers(std::string_view theme) {
    if (theme != "kde") {
        return false;
    }
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // One file with the colour group is enough, in whichever configuration folder it lies.
    return std::any_of(folders.begin(), folders.end(), [](const QString& folder) {
        const QString path = folder + QStringLiteral("/kdeglobals");
        if (!QFileInfo(path).isFile()) {
            return false;
        }
        const QSettings settings(path, QSettings::IniFormat);
        return settings.childGroups().contains(QStringLiteral("Colors:Window"));
    });
}

std::optional<QFont> gnomeInterfaceFont(const std::string& name) {
    const QString text = QString::fromStdString(name).trimmed();
    // "Cantarell 11" splits at 9 into the family and 11. Without a space split is -1, and mid(0)
    // reads the whole text as the size.
    const qsizetype split = text.lastIndexOf(u' ');
    bool isNumber = false;
    const double size = text.mid(split + 1).toDouble(&isNumber);
    // A split of 0 or less means no family: a bare "11" parses as a number but is still refused
    // here.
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
    // A name that does not parse leaves the application's font as it was.
    if (const std::optional<QFont> font = gnomeInterfaceFont(*name)) {
        QApplication::setFont(*font);
    }
}

} // namespace platform::qt
