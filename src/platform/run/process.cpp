#include "platform/run/process.h"

#include "platform/foundation/text/unicode.h"
#include "platform/run/outcome.h"
#include "platform/run/standard_output.h"
#include "platform/run/toolkit_messages.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {
namespace {

// When open gives the descriptor itself (it was free), there is nothing to move.
void pointAtNull(int descriptor, int flags) {
    const int null = open("/dev/null", flags);
    if (null >= 0 && null != descriptor) {
        dup2(null, descriptor);
        close(null);
    }
}

// A descriptor 0, 1 or 2 that the caller left closed would be taken by the
// next file, socket or eventfd the process opens, and the password line meant
// for standard output would go into it. So each missing one is pointed at
// /dev/null first; a missing standard output stays missing for the write.
void openMissingStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        pointAtNull(descriptor, O_RDWR);
        if (descriptor == STDOUT_FILENO) {
            FileHandle::standardOutputMissingAtLaunch();
        }
    }
}

// Libraries below the toolkit (xcb, fontconfig, D-Bus) write to the descriptor
// directly, so standard error itself is pointed at /dev/null.
void silenceStandardError() {
    pointAtNull(STDERR_FILENO, O_WRONLY | O_CLOEXEC);
}

// A password prompt keeps its secret out of core files and out of reach of
// other processes of the same user (ptrace, /proc/PID/mem).
void forbidCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

constexpr int terminationSignals[]{SIGTERM, SIGINT, SIGHUP};

pid_t parentAtLaunch = 0;

const char* signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "signal SIGTERM";
    case SIGINT:
        return "signal SIGINT";
    default:
        return "signal SIGHUP";
    }
}

// The parent's end comes as SIGHUP (below), once the process has been handed
// to another parent.
extern "C" void endAsCancelled(int signal) {
    const int savedErrno = errno;
    if (signal == SIGHUP && getppid() != parentAtLaunch) {
        cancelRun("parent process ended");
    } else {
        cancelRun(signalName(signal));
    }
    // The answer was chosen first: the signal changes nothing.
    errno = savedErrno;
}

// Being told to stop while the dialog is open is a cancel: nothing on
// standard output, status 1. Once the answer is chosen, the handler finds
// the end taken and returns; which of the two came first is decided once,
// whatever thread takes the signal.
void cancelOnTermination() {
    struct sigaction action {};
    action.sa_handler = endAsCancelled;
    sigemptyset(&action.sa_mask);
    for (const int signal : terminationSignals) {
        sigaction(signal, &action, nullptr);
    }
}

// A library that gives up (a failed assertion, std::terminate) calls abort.
// Before the answer that is a cancel like any other, named in the diagnostic;
// after it, or after another cancel, the aborting thread waits for that end,
// whose status stands. Only the main thread, aborting after it chose the
// answer, has no end left to wait for: abort then goes on, and SIGABRT ends
// the process.
extern "C" void endAborted(int) {
    cancelRun("aborted", "SIGABRT");
    if (gettid() != getpid() || !answerClaimed()) {
        waitForTheEnd();
    }
}

void cancelOnAbort() {
    struct sigaction action {};
    action.sa_handler = endAborted;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
}

// A reader or a display server that has gone shows as a failed write, which
// ends the run with a status, never as a signal that ends it without one.
void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

// A caller that dies (sudo killed, its terminal closed) leaves nobody to read
// the answer, so its end is a cancel: SIGHUP, through the handler above. (The
// signal comes when the thread that started us ends; sudo has only one.)
// A parent that had died before the request was made sends nothing; this
// process was then handed to init (1) or to the nearest subreaper, so getppid()
// no longer gives the parent read at launch. Only a subreaper that took over
// before that first read passes for the parent: nothing tells the two apart.
void cancelWhenParentEnds() {
    prctl(PR_SET_PDEATHSIG, SIGHUP, 0, 0, 0);
    if (parentAtLaunch == 1 || getppid() != parentAtLaunch) {
        cancelRun("parent process ended", "before the dialog opened");
    }
}

} // namespace

void prepareProcess() {
    parentAtLaunch = getppid();
    openMissingStandardDescriptors();
    installToolkitMessageHandler();
    keepDiagnosticOutput();
    silenceStandardError();
    forbidCoreDumps();
    ignoreBrokenPipes();
    cancelOnTermination();
    cancelOnAbort();
    cancelWhenParentEnds();
}

std::vector<std::string> processArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(decodeUtf8Lossy(argv[i]));
    }
    return arguments;
}

void holdTerminationSignals() {
    if (!claimAnswer()) {
        // A cancel came first and is ending the process.
        waitForTheEnd();
    }
    // A handler would now find the end taken and return; ignored (not
    // blocked: a mask is one thread's, and the toolkit's threads take signals
    // too), the signals no longer even interrupt the write. Nothing restores
    // them: the run ends with exitProcess.
    for (const int signal : terminationSignals) {
        std::signal(signal, SIG_IGN);
    }
}

void exitProcess(int status) {
    if (status != 0) {
        exitCancelled();
    }
    _exit(status);
}

} // namespace platform
