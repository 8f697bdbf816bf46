#include "platform/toolkit/qt/window/alert_icon.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QSettings>
#include <QStyle>

#include <optional>

namespace platform::qt {
namespace {

const QString iconName = QStringLiteral("dialog-password");
const QString fallbackTheme = QStringLiteral("hicolor");

// Whether a PNG of one size beats one of another for drawing at the size
// wanted: that size itself, else larger ones (drawn smaller) before smaller
// ones (never blown up), the nearer the better.
bool drawsBetter(int size, int than, int wanted) {
    if (than == wanted || size == wanted) {
        return size == wanted && than != wanted;
    }
    if ((size > wanted) != (than > wanted)) {
        return size > wanted;
    }
    return size > wanted ? size < than : size > than;
}

// The file of one format that draws best at the size wanted.
struct Pick {
    QString file;
    int size = 0;

    void offer(const QString& candidate, int candidateSize, int wanted) {
        if (file.isEmpty() || drawsBetter(candidateSize, size, wanted)) {
            file = candidate;
            size = candidateSize;
        }
    }
};

// The icon's files in one icon theme, by format, and the themes it inherits.
struct ThemeFiles {
    Pick png;
    Pick svg;
    QStringList inherited;

    bool empty() const { return png.file.isEmpty() && svg.file.isEmpty(); }
};

// Looks the icon up in the theme by its index, as the icon theme rules
// have it: the directories of one scale that its index lists, under every
// search path that holds the theme; the themes it inherits come after.
ThemeFiles filesInTheme(const QString& theme, int size) {
    ThemeFiles files;
    const QStringList roots = QIcon::themeSearchPaths();
    for (const QString& root : roots) {
        const QString index = root + u'/' + theme + QStringLiteral("/index.theme");
        if (!QFileInfo(index).isFile()) {
            continue;
        }
        const QSettings settings(index, QSettings::IniFormat);
        files.inherited += settings.value(QStringLiteral("Icon Theme/Inherits")).toStringList();
        for (const QString& directory :
             settings.value(QStringLiteral("Icon Theme/Directories")).toStringList()) {
            if (settings.value(directory + QStringLiteral("/Scale"), 1).toInt() != 1) {
                continue;
            }
            const int dirSize = settings.value(directory + QStringLiteral("/Size")).toInt();
            for (const QString& base : roots) {
                const QString stem = base + u'/' + theme + u'/' + directory + u'/' + iconName;
                for (Pick* pick : {&files.png, &files.svg}) {
                    const QString file = stem + (pick == &files.png ? QStringLiteral(".png")
                                                                    : QStringLiteral(".svg"));
                    if (QFileInfo(file).isFile()) {
                        pick->offer(file, dirSize, size);
                    }
                }
            }
        }
    }
    files.inherited.removeDuplicates();
    return files;
}

// The first theme in the inheritance that has the icon, hicolor last.
ThemeFiles findIcon(const QString& theme, int size) {
    QStringList themes{theme};
    for (qsizetype i = 0; i < themes.size(); ++i) {
        if (themes[i] == fallbackTheme) {
            continue;
        }
        const ThemeFiles files = filesInTheme(themes[i], size);
        if (!files.empty()) {
            return files;
        }
        for (const QString& parent : files.inherited) {
            if (!themes.contains(parent)) {
                themes.append(parent);
            }
        }
    }
    return filesInTheme(fallbackTheme, size);
}

// A PNG read as PNG: left to guess, Qt's image reader would load every
// image format plugin to ask each whether the file is its kind.
QPixmap pngPixmap(const QString& file) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

std::optional<QIcon> pngIcon(const QString& file) {
    const QPixmap pixmap = pngPixmap(file);
    if (pixmap.isNull()) {
        return std::nullopt;
    }
    return QIcon(pixmap);
}

// The style's information sign. Qt 6.7 and later draw it from PNGs in
// their resources, which the style adds to the icon by their files, leaving
// the format to guess; read here as PNG, they need no plugin. Earlier
// versions have no such files and draw it from data in the code.
QIcon informationSign(const QStyle& style) {
    QIcon sign;
    for (const int size : {16, 32, 128}) {
        const QPixmap pixmap = pngPixmap(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/information-%1.png")
                .arg(size));
        if (!pixmap.isNull()) {
            sign.addPixmap(pixmap);
        }
    }
    return sign.isNull() ? style.standardIcon(QStyle::SP_MessageBoxInformation) : sign;
}

// The theme's password icon, else the style's information sign. Where no
// desktop names an icon theme, Qt's theme is hicolor, every theme's fallback
// by the icon theme rules, which holds applications' icons and not this one:
// reading its index costs some 15 ms before the dialog shows, for nothing.
// The icon is found here rather than by Qt's theme lookup, which loads every
// image format plugin and the SVG engine to draw a PNG; the SVG engine loads
// only for a theme that has the icon as SVG alone (KDE's Breeze).
QIcon passwordIcon(const QStyle& style, int size) {
    const QString theme = QIcon::themeName();
    if (!theme.isEmpty() && theme != fallbackTheme) {
        const ThemeFiles files = findIcon(theme, size);
        if (!files.png.file.isEmpty()) {
            if (const std::optional<QIcon> icon = pngIcon(files.png.file)) {
                return *icon;
            }
        }
        if (!files.svg.file.isEmpty()) {
            return QIcon(files.svg.file);
        }
    }
    return informationSign(style);
}

} // namespace

void showAlertIcon(QDialog& dialog, QLabel& label) {
    const QStyle& style = *dialog.style();
    const int size = style.pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    const QIcon icon = passwordIcon(style, size);
    dialog.setWindowIcon(icon);
    label.setPixmap(icon.pixmap(QSize(size, size), dialog.devicePixelRatio()));
    label.setFixedSize(size, size);
}

} // namespace platform::qt
