// Work handed to the main thread by another (the fingerprint query's): Qt
// posts it to the application object, whose thread is the main one, and the
// alert's loop runs it.
#include "platform/toolkit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

void Application::performOnMainThread(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
    }
}

} // namespace platform
