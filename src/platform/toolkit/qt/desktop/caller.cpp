#include "platform/toolkit/qt/desktop/caller.h"

#include "platform/run/outcome.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::qt {
namespace {

bool isPipe(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool readerGone(int descriptor) {
    pollfd state{descriptor, 0, 0};
    return poll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

} // namespace

CallerWatch::CallerWatch() {
    if (!isPipe(STDOUT_FILENO)) {
        return;
    }
    // A read notifier wakes for an error or a hang-up too, and the writing
    // end of a pipe is never readable.
    notifier_ = std::make_unique<QSocketNotifier>(STDOUT_FILENO, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (readerGone(STDOUT_FILENO)) {
            cancelRun("reader closed standard output");
            waitForTheEnd();
        }
        // Readable after all (a pipe opened for reading and writing): there
        // is nothing to learn from it, and it would wake the loop for good.
        notifier_->setEnabled(false);
    });
}

} // namespace platform::qt
