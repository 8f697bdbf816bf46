#include "platform/qt/application.h"

#include <QWidget>

#include <cstdlib>

namespace platform::qt {
namespace {

// Holds a value that is made with its holder and never destroyed.
template <typename T> union Immortal {
    Immortal() : value() {}
    ~Immortal() {}
    T value;
};

} // namespace

// Keys go to the password field directly, composed in process (dead keys and
// compose sequences from the keyboard's own tables). Any other input context
// hands the field's text to another process: an input method (ibus, fcitx)
// over D-Bus, or the Wayland compositor's text-input, which Qt feeds the
// field's whole text after every key although it is a password. Qt's Wayland
// context also crashes on a seat without a keyboard.
QtApplication::Environment::Environment() {
    setenv("QT_IM_MODULE", "compose", 1);
    unsetenv("QT_IM_MODULES");
    // The X11 instance name would follow it instead of the desktop entry.
    unsetenv("RESOURCE_NAME");
}

QtApplication::QtApplication() : application_(argc_, argv_) {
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
