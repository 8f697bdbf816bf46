// The application object on QApplication. It is made on first use and never
// destroyed: releasing it gives up a reference, as on the Mac, and the
// process ends with it alive. Tearing QApplication down closes the display
// connection, and on Wayland that waits for Qt's event thread, which can
// block for good in a read; a prompt must never hang after its answer.
#pragma once

#include "platform/qt/caller.h"
#include "platform/qt/fonts.h"
#include "platform/toolkit.h"

#include <QApplication>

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

  private:
    // Qt sees the program's name only: no argument reaches it as an option.
    static inline int argc_ = 1;
    static inline char name_[] = "tamsel-askpass";
    static inline char* argv_[] = {name_, nullptr};

    FontConfiguration fonts_;
    QApplication application_;
    CallerWatch caller_;
    bool activates_ = false;
};

// Widgets and fonts need the application; this makes it if nothing has yet.
void ensureApplication();

} // namespace platform::qt
