// The caller that reads the password: when it can no longer read, the run
// ends as cancelled.
#pragma once

#include <QSocketNotifier>

#include <memory>

namespace platform::qt {

// Watches standard output from the event loop while it is a pipe. A pipe's
// writing end reports an error once its reader has closed it: sudo killed,
// the host application crashed. Nobody would read the password then, so the
// dialog goes at once, as after Cancel. A caller that keeps the pipe open and
// simply waits changes nothing. Other kinds of output (a terminal, a file)
// are not watched: a terminal that closes sends a hang-up signal instead.
class CallerWatch {
  public:
    CallerWatch();

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::qt
