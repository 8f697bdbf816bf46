#include "platform/run/toolkit_messages.h"

#include "platform/run/outcome.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

std::atomic<bool> displayOpened{false};
std::atomic<bool> platformWarningKept{false};
char platformWarning[256];

// The platform plugin's first complaint while it starts ("could not connect
// to display :1") says more than the fatal message that follows it.
void keepPlatformWarning(const QMessageLogContext& context, const QByteArray& message) {
    if (displayOpened || context.category == nullptr ||
        std::strncmp(context.category, "qt.qpa", 6) != 0 || platformWarningKept.exchange(true)) {
        return;
    }
    std::strncat(platformWarning, message.constData(), sizeof platformWarning - 1);
}

bool isDisplayLoss(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void endRun(const char* reason, const QByteArray& detail) {
    cancelRun(reason, detail.constData());
    // The end was taken already; going on would let Qt abort or exit.
    waitForTheEnd();
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        if (displayOpened) {
            endRun("Qt fatal error", message.toLocal8Bit());
        }
        endRun("no display",
               platformWarningKept ? QByteArray(platformWarning) : message.toLocal8Bit());
    }
    if (type == QtWarningMsg && isDisplayLoss(message)) {
        endRun("display connection lost", message.toLocal8Bit());
    }
    if (type == QtWarningMsg) {
        keepPlatformWarning(context, message.toLocal8Bit());
    }
}

} // namespace

void installToolkitMessageHandler() {
    qInstallMessageHandler(handleMessage);
}

void noteDisplayOpened() {
    displayOpened = true;
}

} // namespace platform
