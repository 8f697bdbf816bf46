// The application object on QApplication: made on first use, kept while
// anything holds it.
#pragma once

#include "platform/toolkit.h"

#include <QApplication>

#include <memory>

namespace platform::qt {

class QtApplication final : public Application {
  public:
    QtApplication();

    // The one application object, made on first use and kept while anything holds it.
    static std::shared_ptr<QtApplication> shared();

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

    QApplication application_;
    bool activates_ = false;
};

} // namespace platform::qt
