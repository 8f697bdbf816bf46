// Work handed to the main thread by another (the fingerprint query's): Qt
// posts it to the application object, whose thread is the main one, and the
// alert's loop runs it. It is the program's own change, not the user's, so
// a focus that it moves (away from a field taken into a new view, and back)
// is not announced to screen readers as the user's moving it.
#include "platform/toolkit/qt/window/alert_accessibility.h"
#include "platform/toolkit/toolkit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

void Application::performOnMainThread(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        QMetaObject::invokeMethod(
            application,
            [task = std::move(task)] {
                const qt::QuietFocusChanges quiet;
                task();
            },
            Qt::QueuedConnection);
    }
}

} // namespace platform
