#include "call_log.h"
#include "main/launch_sequence.h"
#include "platform/run/process.h"
#include "standins.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// --- Is the caller's prompt worth showing? -------------------------------------

struct PromptCase {
    const char* name;
    std::vector<std::string> arguments;
    // No value means that the prompt was dropped; an empty string is a prompt that is kept and
    // shown empty.
    std::optional<std::string> sudoPrompt;
};

class SudoPrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(SudoPrompt, GenericPromptIsDropped) {
    EXPECT_EQ(sudoPromptFrom(GetParam().arguments), GetParam().sudoPrompt);
}

// A prompt is dropped when its first argument, after leading spaces, tabs or no-break spaces,
// begins with password in any case, which is why passwords goes too. A line feed or byte order
// mark is not skipped, so those prompts are kept, and a kept prompt retains its own blanks.
INSTANTIATE_TEST_SUITE_P(
    Generic, SudoPrompt,
    testing::Values(PromptCase{"noArguments", {}, std::nullopt},
                    PromptCase{"password", {"Password:"}, std::nullopt},
                    PromptCase{"blanksBefore", {" \t\u00a0Password:"}, std::nullopt},
                    PromptCase{"upperCase", {"PASSWORD:"}, std::nullopt},
                    PromptCase{"mixedCase", {"PassWord for admin:"}, std::nullopt},
                    PromptCase{"plural", {"passwords"}, std::nullopt},
                    PromptCase{"bareWord", {"password"}, std::nullopt},
                    PromptCase{"furtherArgumentsIgnored", {"Password:", "Shown?"}, std::nullopt},
                    PromptCase{"german", {"Passwort:"}, "Passwort:"},
                    PromptCase{"sudoDefault", {"[sudo] password for x:"}, "[sudo] password for x:"},
                    PromptCase{"enterPassword", {"Enter password:"}, "Enter password:"},
                    PromptCase{"lineFeedFirst", {"\nPassword:"}, "\nPassword:"},
                    PromptCase{"byteOrderMarkFirst", {"\uFEFFPassword:"}, "\uFEFFPassword:"},
                    PromptCase{"empty", {""}, ""}, PromptCase{"onlySpaces", {"   "}, "   "},
                    PromptCase{"keptAsPassed", {"  Unlock Key  "}, "  Unlock Key  "},
                    PromptCase{"looksLikeAnOption", {"-platform"}, "-platform"}),
    [](const auto& info) { return std::string(info.param.name); });

// A megabyte of prompt is kept byte for byte or dropped as the generic one,
// with no step that grows faster than its length.
TEST(SudoPromptLength, MegabyteIsKeptWholeOrDroppedQuickly) {
    const std::string megabyte(1 << 20, 'x');
    std::string noBreakSpaces;
    // A no-break space takes two bytes in UTF-8, so 524,288 of them make one megabyte.
    for (int i = 0; i < (1 << 19); ++i) {
        noBreakSpaces += "\u00a0";
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sudoPromptFrom({megabyte}), megabyte);
    // The whole run of blanks has to be skipped before the x decides; removing them one at a time
    // from the front of the string would take quadratic time.
    EXPECT_EQ(sudoPromptFrom({noBreakSpaces + "x"}), noBreakSpaces + "x");
    EXPECT_EQ(sudoPromptFrom({noBreakSpaces + "Password:"}), std::nullopt);
    EXPECT_EQ(sudoPromptFrom({"Password:" + megabyte}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// --- The whole run, in a child process ----------------------------------------------

struct RunResult {
    std::string output;
    int status = -1; // exit status, or -signal
    std::vector<std::string> calls;
};

// The state in which the child finds its standard output: an ordinary pipe, no open descriptor, a
// pipe whose read end is closed, or a pipe set to O_NONBLOCK.
enum class Stdout { pipe, closedAtLaunch, readerGone, nonBlockingPipe };

// What the caller does once the child's line has filled the pipe.
enum class MidWrite { nothing, signal, signalThenClose };

std::string readAll(int fd) {
    std::string bytes;
    char buffer[65536];
    // Ends at end of file, which comes once no process holds the write end any more. An
    // interrupted read is retried; another error ends the loop with the bytes gathered so far.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    return bytes;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last line feed is left out: "a\nb" gives just "a", while an empty line in
    // between is kept as an empty entry.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The child starts as the program does, and then, as the toolkit does, opens
// a descriptor (which takes the lowest free number) and runs a thread of its
// own, which may be the one that a signal sent to the process goes to.
[[noreturn]] void runChild(std::vector<std::string> arguments, Stdout mode, int out, int trace) {
    mirrorCallsTo(trace);
    if (mode == Stdout::closedAtLaunch) {
        close(STDOUT_FILENO);
    } else {
        dup2(out, STDOUT_FILENO);
    }
    if (mode == Stdout::nonBlockingPipe) {
        // The flag belongs to the write end's open file description, so the parent's reads from
        // the other end still block.
        fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
    }
    // Has to run after standard output is arranged, so that it meets the descriptors as the caller
    // left them, and before the dup and the thread below. A new thread inherits the signal mask of
    // its creator.
    platform::prepareProcess();
    // Refers to the output pipe on purpose: if descriptor 1 were still free, this would take it,
    // and the password line would show up in the parent's output.
    [[maybe_unused]] const int openedLater = dup(out);
    std::thread([] {
        for (;;) {
            pause();
        }
    }).detach();
    arguments.insert(arguments.begin(), "tamsel-askpass");
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // on. For one argument argc is 2 and argv holds three entries, the last one null.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    runLaunchSequence(static_cast<int>(arguments.size()), argv.data());
}

void waitUntilFull(int pipeReader) {
    // A blocked writer cannot be seen directly, so this compares the bytes queued in the pipe with
    // its capacity every millisecond. After 30 seconds it returns even if the pipe is not full.
    const int capacity = fcntl(pipeReader, F_GETPIPE_SZ);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int queued = 0; queued < capacity && std::chrono::steady_clock::now() < deadline;) {
        usleep(1000);
        ioctl(pipeReader, FIONREAD, &queued);
    }
}

// Termination signals while the child is blocked in the middle of its write.
void signalMidWrite(pid_t child, int pipeReader) {
    waitUntilFull(pipeReader);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        kill(child, signal);
    }
    usleep(200000); // a handler that still cancelled would have ended the child by now
}

RunResult launch(std::vector<std::string> arguments, std::optional<PromptAction> action,
                 std::optional<std::string> answer, Stdout mode = Stdout::pipe,
                 MidWrite midWrite = MidWrite::nothing) {
    int out[2];
    int trace[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(trace), 0);
    // Closed before the fork, so that neither process holds a read end and the child's write meets
    // a broken pipe.
    if (mode == Stdout::readerGone) {
        close(out[0]);
    }
    // Set before the fork, because the child works on its own copy of the memory from then on.
    standin::environmentAction() = action;
    standin::promptAnswer() = std::move(answer);
    const pid_t child = fork();
    if (child == 0) {
        // If the child kept a read end of the output pipe, the parent's closing its own would not
        // break the pipe, and a blocked write would never fail.
        close(trace[0]);
        if (mode != Stdout::readerGone) {
            close(out[0]);
        }
        runChild(std::move(arguments), mode, out[1], trace[1]);
    }
    // The parent's own write ends would keep readAll from ever seeing end of file.
    close(out[1]);
    close(trace[1]);
    RunResult run;
    // Nothing has been read yet, so a line longer than the pipe keeps the child blocked in its
    // write while the signals arrive.
    if (midWrite != MidWrite::nothing) {
        signalMidWrite(child, out[0]);
    }
    if (midWrite == MidWrite::signalThenClose) {
        close(out[0]);
    } else if (mode != Stdout::readerGone) {
        if (mode == Stdout::nonBlockingPipe) {
            usleep(100000); // let the child meet a full pipe first
        }
        run.output = readAll(out[0]);
        close(out[0]);
    }
    // The output is drained first and the child reaped last; waiting for it before reading could
    // hang, since a child blocked on a full pipe cannot exit.
    run.calls = splitLines(readAll(trace[0]));
    close(trace[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Exit status 1 gives 1, while death by SIGTERM, signal 15, gives -15, so the two cannot be
    // confused.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

struct LaunchCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<PromptAction> action;
    // No value stands for a cancelled prompt, an empty string for an empty password that was
    // confirmed.
    std::optional<std::string> answer;
    std::string output;
    int status;
    std::vector<std::string> calls;
};

class LaunchSequence : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchSequence, GivesTheLineAndTheStatus) {
    const auto& c = GetParam();
    const RunResult run = launch(c.arguments, c.action, c.answer);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.calls, c.calls);
}

// The update message is what the runs expect when there is neither an action nor a prompt worth
// showing.
const std::string update = "messageForAction -> message 0";
const std::string restore = "messageForAction -> message 4";
const std::string env = "actionFromEnvironment";

INSTANTIATE_TEST_SUITE_P(
    Runs, LaunchSequence,
    testing::Values(LaunchCase{"okWritesTheLine",
                               {"Password:"},
                               std::nullopt,
                               "hunter2",
                               "hunter2\n",
                               0,
                               {env, update, "showPasswordPrompt(message 0)",
                                "eraseSecret(8 bytes)", "eraseSecret(7 bytes)"}},
                    LaunchCase{"okEmptyWritesALoneLineFeed",
                               {},
                               std::nullopt,
                               "",
                               "\n",
                               0,
                               {env, update, "showPasswordPrompt(message 0)",
                                "eraseSecret(1 bytes)", "eraseSecret(0 bytes)"}},
                    LaunchCase{"nonAsciiAndSpacesKept",
                               {},
                               std::nullopt,
                               " p\u00e4\u20ac\U0001F600 ",
                               " p\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80 \n",
                               0,
                               {env, update, "showPasswordPrompt(message 0)",
                                "eraseSecret(13 bytes)", "eraseSecret(12 bytes)"}},
                    LaunchCase{"cancelWritesNothing",
                               {"Password:"},
                               std::nullopt,
                               std::nullopt,
                               "",
                               1,
                               {env, update, "showPasswordPrompt(message 0)"}},
                    LaunchCase{"sudoPromptShownWithoutLookup",
                               {"[sudo] password for x:"},
                               std::nullopt,
                               "pw",
                               "pw\n",
                               0,
                               {env, "showPasswordPrompt([sudo] password for x:)",
                                "eraseSecret(3 bytes)", "eraseSecret(2 bytes)"}},
                    LaunchCase{"emptyPromptIsShownEmpty",
                               {""},
                               std::nullopt,
                               std::nullopt,
                               "",
                               1,
                               {env, "showPasswordPrompt()"}},
                    LaunchCase{"actionBeatsThePrompt",
                               {"[sudo] password for x:"},
                               PromptAction::restore,
                               "pw",
                               "pw\n",
                               0,
                               {env, restore, "showPasswordPrompt(message 4)",
                                "eraseSecret(3 bytes)", "eraseSecret(2 bytes)"}},
                    LaunchCase{"illFormedBytesAfterTheGenericPrompt",
                               {"Password: \xff\xfe"},
                               std::nullopt,
                               std::nullopt,
                               "",
                               1,
                               {env, update, "showPasswordPrompt(message 0)"}},
                    // A lone 0xA0 is no UTF-8, so not the no-break space Latin-1 makes of it.
                    LaunchCase{"latin1BlankBeforePasswordIsShown",
                               {"\xa0Password:"},
                               std::nullopt,
                               std::nullopt,
                               "",
                               1,
                               {env, "showPasswordPrompt(\uFFFDPassword:)"}},
                    LaunchCase{"furtherArgumentsNeverRead",
                               {"Password:", "Shown?"},
                               std::nullopt,
                               std::nullopt,
                               "",
                               1,
                               {env, update, "showPasswordPrompt(message 0)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchOutput, IllFormedArgumentIsShownWithReplacementCharacters) {
    const RunResult run = launch({"caf\xe9 \xff"}, std::nullopt, std::nullopt);
    // The run is cancelled, so showing the prompt is the last call recorded. Each ill-formed byte
    // becomes one replacement character.
    EXPECT_EQ(run.calls.back(), "showPasswordPrompt(caf\uFFFD \uFFFD)");
}

TEST(LaunchOutput, LongLineReachesANonBlockingPipeWhole) {
    const std::string password(1 << 20, 'x');
    // The line has 1,048,577 bytes, more than a pipe holds by default, so writes are refused until
    // the parent reads; the child has to wait and carry on from where it stopped.
    const RunResult run = launch({}, std::nullopt, password, Stdout::nonBlockingPipe);
    EXPECT_EQ(run.output, password + "\n");
    EXPECT_EQ(run.status, 0);
}

// A failed write is no answer: status 1, and no SIGPIPE kills the process.
TEST(LaunchOutput, FailedWriteEndsWithStatusOne) {
    // Death by SIGPIPE would show up as a negative status instead.
    EXPECT_EQ(launch({}, std::nullopt, "pw", Stdout::readerGone).status, 1);
}

// Without a standard output at launch, a descriptor opened later must not
// take its number and receive the line; the run ends as a failed write.
TEST(LaunchOutput, StandardOutputClosedAtLaunchGetsNothingAndStatusOne) {
    const RunResult run = launch({}, std::nullopt, "pw", Stdout::closedAtLaunch);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 1);
}

// Once the answer is chosen, a signal neither cuts the line short nor turns it
// into a cancel: the status says what the caller got.
struct MidWriteCase {
    const char* name;
    MidWrite midWrite;
    bool wholeLine;
    int status;
};

class SignalMidWrite : public testing::TestWithParam<MidWriteCase> {};

TEST_P(SignalMidWrite, StatusSaysWhatWasWritten) {
    const std::string password(1 << 20, 'x');
    const RunResult run = launch({}, std::nullopt, password, Stdout::pipe, GetParam().midWrite);
    // Compared as a bool, so a failure prints true or false and not a megabyte of text. When the
    // reader leaves, launch reads nothing and the output stays empty.
    EXPECT_EQ(run.output == password + "\n", GetParam().wholeLine);
    EXPECT_EQ(run.status, GetParam().status);
}

// The same signals arrive in both cases; what differs is whether the parent then reads the line or
// closes its end, and the status follows that alone.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalMidWrite,
    testing::Values(MidWriteCase{"readerTakesAllGivesTheLineAndZero", MidWrite::signal, true, 0},
                    MidWriteCase{"readerLeavesGivesOne", MidWrite::signalThenClose, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
