#include "platform/toolkit/qt/desktop/application.h"

#include "platform/foundation/settings/environment.h"
#include "platform/run/toolkit_messages.h"
#include "platform/toolkit/qt/desktop/theme.h"

#include <QWidget>

namespace platform::qt {
namespace {

// Holds a value that is made with its holder and never destroyed.
template <typename T> union Immortal {
    Immortal() : value() {}
    ~Immortal() {}
    T value;
};

} // namespace

QtApplication::Arguments::Arguments()
    : theme(unclaimedThemeName(environmentValue("XDG_CURRENT_DESKTOP").value_or(""),
                               themePluginFolders())) {
    argv[2] = theme.data();
    chooseBuiltInThemeOnly();
}

QtApplication::QtApplication() : application_(arguments_.argc, arguments_.argv) {
    noteDisplayOpened();
    // The alert's own loop is the only one: closing its window must not
    // ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // The window's Wayland app id, and on X11 its class, name the desktop
    // entry, tamsel-askpass.desktop, which gives it a name and an icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tamsel-askpass"));
    // The prompt speaks for Tamsel: its name titles the window, in every
    // language, as a Mac shows the application's name above its alert.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tamsel"));
    fonts_.waitUntilRead();
    look_.emplace(arguments_.theme);
}

QtApplication& QtApplication::instance() {
    static Immortal<QtApplication> application;
    return application.value;
}

void QtApplication::activateIgnoringOtherApps(bool flag) {
    activates_ = flag;
    if (!flag) {
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            bringToFront(*window);
        }
    }
}

void QtApplication::bringToFront(QWidget& window) {
    window.raise();
    window.activateWindow();
}

void ensureApplication() {
    QtApplication::instance();
}

} // namespace platform::qt

namespace platform {

// A reference that owns nothing: the application outlives every holder.
std::shared_ptr<Application> Application::sharedApplication() {
    return std::shared_ptr<Application>(std::shared_ptr<void>(), &qt::QtApplication::instance());
}

} // namespace platform
