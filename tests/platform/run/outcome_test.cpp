// How a run ends, in child processes of the test's own: the one end that the
// answer and every cancel compete for, and the opt-in line that says why a
// run ended with status 1. Each case runs the process set-up as the program
// does, then its scenario, and reads the child's status, standard output and
// standard error.
#include "platform/run/outcome.h"
#include "platform/run/process.h"
#include "platform/run/standard_output.h"
#include "platform/run/toolkit_messages.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace platform;
using namespace std::chrono_literals;

struct Ended {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors;
};

void readAll(int outputPipe, int errorsPipe, Ended& ended) {
    pollfd streams[2]{{outputPipe, POLLIN, 0}, {errorsPipe, POLLIN, 0}};
    std::string* into[2]{&ended.output, &ended.errors};
    int open = 2;
    while (open > 0 && poll(streams, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t length = read(streams[i].fd, buffer, sizeof buffer);
            if (length <= 0) {
                streams[i].fd = -1;
                --open;
            } else {
                into[i]->append(buffer, static_cast<size_t>(length));
            }
        }
    }
}

// The scenario runs in a child with TAMSEL_ASKPASS_DEBUG as given, after
// prepareProcess; it is meant to end the process. `meanwhile` runs in the
// test, with the child's id and its standard output's pipe, before the
// output is read.
Ended runInChild(const char* debug, const std::function<void()>& scenario,
                 const std::function<void(pid_t, int)>& meanwhile = {}) {
    int output[2];
    int errors[2];
    if (pipe(output) != 0 || pipe(errors) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        for (const int descriptor : {output[0], output[1], errors[0], errors[1]}) {
            close(descriptor);
        }
        if (debug != nullptr) {
            setenv("TAMSEL_ASKPASS_DEBUG", debug, 1);
        } else {
            unsetenv("TAMSEL_ASKPASS_DEBUG");
        }
        prepareProcess();
        scenario();
        _exit(99);
    }
    close(output[1]);
    close(errors[1]);
    if (meanwhile) {
        meanwhile(child, output[0]);
    }
    Ended ended;
    readAll(output[0], errors[0], ended);
    close(output[0]);
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ended;
}

bool writeLine(const std::string& line) {
    return FileHandle::fileHandleWithStandardOutput().writeData(line);
}

// --- Why a run ended with status 1 -----------------------------------------------------------

struct CauseCase {
    const char* name;
    std::function<void()> scenario;
    const char* line;
};

void PrintTo(const CauseCase& cause, std::ostream* out) {
    *out << cause.name;
}

class CancelCauses : public testing::TestWithParam<CauseCase> {};

TEST_P(CancelCauses, SayWhyInOneLineOnlyWhenAskedTo) {
    const Ended asked = runInChild("1", GetParam().scenario);
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.output, "");
    EXPECT_EQ(asked.errors, GetParam().line);
    for (const char* debug : {static_cast<const char*>(nullptr), "", "0", "yes", "1 "}) {
        const Ended quiet = runInChild(debug, GetParam().scenario);
        const std::string shown = debug != nullptr ? debug : "unset";
        EXPECT_EQ(quiet.status, 1) << shown;
        EXPECT_EQ(quiet.output, "") << shown;
        EXPECT_EQ(quiet.errors, "") << shown;
    }
}

void signalled(int signal) {
    raise(signal);
    std::this_thread::sleep_for(10s);
}

Q_LOGGING_CATEGORY(platformPlugin, "qt.qpa.xcb")

INSTANTIATE_TEST_SUITE_P(
    Table, CancelCauses,
    testing::Values(
        CauseCase{"Sigterm", [] { signalled(SIGTERM); },
                  "tamsel-askpass: cancelled: signal SIGTERM\n"},
        CauseCase{"Sigint", [] { signalled(SIGINT); },
                  "tamsel-askpass: cancelled: signal SIGINT\n"},
        CauseCase{"Sighup", [] { signalled(SIGHUP); },
                  "tamsel-askpass: cancelled: signal SIGHUP\n"},
        CauseCase{"NoDisplay",
                  [] {
                      qCWarning(platformPlugin, "could not connect to display :4711");
                      qCWarning(platformPlugin, "Could not load the Qt platform plugin");
                      qFatal("This application failed to start\nReinstalling may fix this.");
                  },
                  "tamsel-askpass: cancelled: no display: could not connect to display :4711\n"},
        CauseCase{"QtFatalError",
                  [] {
                      noteDisplayOpened();
                      qFatal("Something\nwent wrong");
                  },
                  "tamsel-askpass: cancelled: Qt fatal error: Something went wrong\n"},
        CauseCase{"X11DisplayLost",
                  [] {
                      noteDisplayOpened();
                      qWarning("The X11 connection broke (error 1). Did the X11 server die?");
                      std::exit(3); // what Qt does next
                  },
                  "tamsel-askpass: cancelled: display connection lost: The X11 connection broke "
                  "(error 1). Did the X11 server die?\n"},
        // Qt's other path to the same loss, with its own wording.
        CauseCase{"X11DisplayLostOnARead",
                  [] {
                      noteDisplayOpened();
                      qWarning("The X11 connection broke: I/O error (code 1)");
                      std::exit(3);
                  },
                  "tamsel-askpass: cancelled: display connection lost: The X11 connection broke: "
                  "I/O error (code 1)\n"},
        CauseCase{"WaylandDisplayLost",
                  [] {
                      noteDisplayOpened();
                      qWarning("The Wayland connection broke. Did the Wayland compositor die?");
                      _exit(3);
                  },
                  "tamsel-askpass: cancelled: display connection lost: The Wayland connection "
                  "broke. Did the Wayland compositor die?\n"},
        CauseCase{"AbortInALibrary", [] { std::abort(); },
                  "tamsel-askpass: cancelled: aborted: SIGABRT\n"},
        CauseCase{"ExceptionLeavingAThread",
                  [] { std::thread([] { throw std::runtime_error("unhandled"); }).join(); },
                  "tamsel-askpass: cancelled: aborted: SIGABRT\n"},
        CauseCase{"OtherWarningsChangeNothing",
                  [] {
                      noteDisplayOpened();
                      qWarning("The X11 connection is fine");
                      noteCancelReason("Escape");
                      exitProcess(1);
                  },
                  "tamsel-askpass: cancelled: Escape\n"},
        CauseCase{"WriteFailed",
                  [] {
                      int reader[2];
                      if (pipe(reader) == 0) {
                          close(reader[0]);
                          dup2(reader[1], STDOUT_FILENO);
                      }
                      holdTerminationSignals();
                      exitProcess(writeLine("pw\n") ? 0 : 1);
                  },
                  "tamsel-askpass: cancelled: write failed: Broken pipe\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- One answer ---------------------------------------------------------------------------

constexpr int terminationSignals[]{SIGTERM, SIGINT, SIGHUP};

// Once the answer is chosen, a cancel from another thread changes nothing:
// the main thread's line and status stand.
TEST(OneAnswer, ACancelAfterTheAnswerChangesNothing) {
    const Ended ended = runInChild("1", [] {
        holdTerminationSignals();
        std::thread([] { EXPECT_FALSE(cancelRun("late")); }).join();
        exitProcess(writeLine("pw\n") ? 0 : 1);
    });
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.output, "pw\n");
    EXPECT_EQ(ended.errors, "");
}

// Qt would abort after a fatal message or exit after a lost display, and a
// library aborts where it gives up; the thread that saw it waits instead, and
// the answer's status stands.
TEST(OneAnswer, AnEndOnAnotherThreadWaitsForTheAnswer) {
    const std::map<std::string, std::function<void()>> ends{
        {"fatal message", [] { qFatal("late"); }},
        {"display lost",
         [] {
             qWarning("The Wayland connection broke. Did the Wayland compositor die?");
             _exit(3);
         }},
        {"abort", [] { std::abort(); }},
    };
    for (const auto& [name, end] : ends) {
        const Ended ended = runInChild("1", [&end] {
            noteDisplayOpened();
            holdTerminationSignals();
            std::thread(end).detach();
            std::this_thread::sleep_for(100ms);
            exitProcess(writeLine("pw\n") ? 0 : 1);
        });
        EXPECT_EQ(ended.status, 0) << name;
        EXPECT_EQ(ended.output, "pw\n") << name;
        EXPECT_EQ(ended.errors, "") << name;
    }
}

// Signals sent again and again while the write waits for a slow reader:
// the whole line goes out, and the status is 0.
TEST(OneAnswer, SignalsDuringABlockedWriteChangeNothing) {
    const std::string line = std::string(1 << 20, 'x') + "\n";
    const Ended ended = runInChild(
        "1",
        [&line] {
            holdTerminationSignals();
            exitProcess(writeLine(line) ? 0 : 1);
        },
        [](pid_t child, int output) {
            // Once the first bytes are in, the write has begun, and as the
            // pipe holds far less than the line, it blocks meanwhile.
            pollfd begun{output, POLLIN, 0};
            ASSERT_EQ(poll(&begun, 1, 10000), 1);
            for (int round = 0; round < 30; ++round) {
                for (const int signal : terminationSignals) {
                    kill(child, signal);
                }
                std::this_thread::sleep_for(2ms);
            }
        });
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.output.size(), line.size());
    EXPECT_EQ(ended.output == line, true);
    EXPECT_EQ(ended.errors, "");
}

// A race, run many times: signals taken by another thread while the main
// thread chooses the answer and writes. Each run ends one way, whole: status
// 1 with nothing written and the signal named, or status 0 with the line.
TEST(OneAnswer, ASignalRacingTheAnswerEndsTheRunOneWayOnly) {
    int cancelled = 0;
    for (int run = 0; run < 200; ++run) {
        const Ended ended = runInChild("1", [run] {
            // Signals sent to the process go to the sending thread, not to this one.
            sigset_t termination;
            sigemptyset(&termination);
            for (const int signal : terminationSignals) {
                sigaddset(&termination, signal);
            }
            pthread_sigmask(SIG_BLOCK, &termination, nullptr);
            std::thread([run] {
                sigset_t none;
                sigemptyset(&none);
                pthread_sigmask(SIG_SETMASK, &none, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(run % 50));
                for (;;) {
                    kill(getpid(), SIGTERM);
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::microseconds(25));
            holdTerminationSignals();
            exitProcess(writeLine("pw\n") ? 0 : 1);
        });
        if (ended.status == 1) {
            ++cancelled;
            EXPECT_EQ(ended.output, "") << "run " << run;
            EXPECT_EQ(ended.errors, "tamsel-askpass: cancelled: signal SIGTERM\n") << "run " << run;
        } else {
            EXPECT_EQ(ended.status, 0) << "run " << run;
            EXPECT_EQ(ended.output, "pw\n") << "run " << run;
            EXPECT_EQ(ended.errors, "") << "run " << run;
        }
    }
    RecordProperty("cancelled_runs", cancelled);
}

} // namespace
