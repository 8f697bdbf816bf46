// The application object on QApplication. It is made on first use and never
// destroyed: releasing it gives up a reference, as on the Mac, and the
// process ends with it alive. Tearing QApplication down closes the display
// connection, and on Wayland that waits for Qt's event thread, which can
// block for good in a read; a prompt must never hang after its answer.
#pragma once

#include "platform/toolkit/qt/desktop/caller.h"
#include "platform/toolkit/qt/desktop/desktop_look.h"
#include "platform/toolkit/qt/desktop/fonts.h"
#include "platform/toolkit/toolkit.h"

#include <QApplication>

#include <optional>
#include <string>

namespace platform::qt {

class QtApplication final : public Application {
  public:
    QtApplication();

    static QtApplication& instance();

    // Linux desktops give no application a Dock icon or a menu bar of its
    // own, so every policy looks alike here.
    void setActivationPolicy(ApplicationActivationPolicy) override {}

    // QApplication is ready to show windows once it is made.
    void finishLaunching() override {}

    void activateIgnoringOtherApps(bool flag) override;

    // Windows shown after activation come to the front as well.
    bool activates() const { return activates_; }

    static void bringToFront(QWidget& window);

    DesktopLook& look() { return *look_; }

  private:
    // Qt sees the program's name, the theme chosen for the desktop and the
    // style only: no argument of the caller's reaches it as an option. The
    // style is Qt's own Fusion on every desktop: Qt would otherwise load the
    // style plugin its KDE theme, kdeglobals or QT_STYLE_OVERRIDE names (the
    // Qt 6 Breeze style brings KDE Frameworks, Qt Quick and the network
    // stack with it, GIO and curl among them).
    struct Arguments {
        Arguments();
        int argc = 5;
        char name[15] = "tamsel-askpass";
        char themeOption[15] = "-platformtheme";
        std::string theme;
        char styleOption[7] = "-style";
        char style[7] = "fusion";
        char* argv[6] = {name, themeOption, nullptr, styleOption, style, nullptr};
    };

    Arguments arguments_;
    FontConfiguration fonts_;
    QApplication application_;
    CallerWatch caller_;
    std::optional<DesktopLook> look_;
    bool activates_ = false;
};

// Widgets and fonts need the application; this makes it if nothing has yet.
void ensureApplication();

} // namespace platform::qt
