#include "platform/qt/application.h"

#include <QWidget>

namespace platform::qt {

QtApplication::QtApplication() : application_(argc_, argv_) {
    // The alert's own loop is the only one: closing its window must not
    // ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

std::shared_ptr<QtApplication> QtApplication::shared() {
    static std::weak_ptr<QtApplication> current;
    auto application = current.lock();
    if (!application) {
        application = std::make_shared<QtApplication>();
        current = application;
    }
    return application;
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

} // namespace platform::qt

namespace platform {

std::shared_ptr<Application> Application::sharedApplication() {
    return qt::QtApplication::shared();
}

} // namespace platform
