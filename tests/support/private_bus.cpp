/*
 * Runs child processes and sockets that act as a message bus for tests. ChildProcess forks a
 * command with its output on a pipe, which is then read against a deadline. PrivateBus writes a
 * configuration, starts the daemon through ChildProcess and takes the first line printed as the
 * bus's address. SilentSocket listens on a path itself and, if asked, forks a child that accepts
 * the authentication and then says nothing more. Children are killed and reaped by the
 * destructors, and ask the kernel to kill them if the parent dies first.
 */
#include "private_bus.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only async-signal-safe calls between fork and exec: the test program has
// threads (Qt's D-Bus thread among them).
[[noreturn]] void runChild(pid_t parent, int output, bool errorsInOutput, char* const* argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect sends no signal; the changed parent id reveals
    // it.
    if (getppid() != parent) {
        _exit(127);
    }
    const int empty = open("/dev/null", O_RDWR);
    dup2(empty, STDIN_FILENO);
    // The pipe's ends close on exec, but copies made by dup2 don't inherit that flag, so the
    // command keeps its output.
    dup2(output, STDOUT_FILENO);
    dup2(errorsInOutput ? output : empty, STDERR_FILENO);
    execv(argv[0], argv);
    _exit(127);
}

std::vector<std::string> busDaemonCommand(const std::filesystem::path& directory) {
    const std::filesystem::path config = directory / "bus.conf";
    const std::string listenAddress = "unix:dir=" + directory.string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon starts.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC"
                             " \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>"
                          << listenAddress
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // With --nofork the daemon stays the process whose id ChildProcess holds, so killing that id
    // stops the bus.
    return {TAMSEL_DBUS_DAEMON, "--config-file=" + config.string(), "--print-address", "--nofork"};
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, Errors errors) {
    // Built before the fork, because the child may not allocate; the pointers borrow from the
    // command's strings.
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        runChild(parent, pipeEnds[1], errors == Errors::inOutput, argv.data());
    }
    // While the parent held the write end, reading would never reach the end of the output.
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(output_);
}

// Reads single bytes so that whatever follows the newline stays in the pipe for the next reader. A
// timeout, or output that ends before a newline, gives nullopt and loses the partial line.
std::optional<std::string> ChildProcess::firstLine(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        char next = 0;
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
            read(output_, &next, 1) != 1) {
            return std::nullopt;
        }
        if (next == '\n') {
            return line;
        }
        line += next;
    }
}

// Succeeds only once every holder of the pipe's write end has closed it; on a timeout the text
// gathered so far is dropped.
std::optional<std::string> ChildProcess::allOutput(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        char buffer[256];
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) {
            return std::nullopt;
        }
        const ssize_t count = read(output_, buffer, sizeof buffer);
        if (count <= 0) {
            return output;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
}

// The daemon has to be constructed before the address, which is read from its output.
PrivateBus::PrivateBus(const std::filesystem::path& directory)
    : daemon_(busDaemonCommand(directory)),
      address_(daemon_.firstLine(std::chrono::seconds(10)).value_or("")) {
    if (address_.empty()) {
        throw std::runtime_error("the bus daemon did not start");
    }
}

namespace {

// Takes each connection's authentication line, accepts it, and then reads
// on without ever answering. Only async-signal-safe calls, as in runChild.
[[noreturn]] void authenticateAndHang(pid_t parent, int listener) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    // The reply leaves the connection open, so a client keeps waiting instead of seeing it close.
    static constexpr char accepted[] = "OK 0123456789abcdef0123456789abcdef\r\n";
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        char byte = 0;
        while (connection >= 0 && read(connection, &byte, 1) == 1 && byte != '\n') {
        }
        if (connection >= 0) {
            [[maybe_unused]] const auto written = write(connection, accepted, sizeof accepted - 1);
        }
    }
}

} // namespace

SilentSocket::SilentSocket(const std::filesystem::path& path, Answers answers) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The terminating null needs a place too: with Linux's 108-byte sun_path, 107 characters fit
    // and 108 are refused.
    if (name.size() >= sizeof address.sun_path) {
        throw std::runtime_error("the silent bus's path is too long");
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 8) != 0) {
        // A constructor that throws gets no destructor call, so the descriptor is closed here.
        close(fd_);
        throw std::runtime_error("the silent bus does not listen");
    }
    // Without the child nobody accepts, yet clients still connect, through the listen backlog, and
    // hear nothing.
    if (answers == Answers::authentication) {
        const pid_t parent = getpid();
        authenticator_ = fork();
        if (authenticator_ == 0) {
            authenticateAndHang(parent, fd_);
        }
    }
}

SilentSocket::~SilentSocket() {
    if (authenticator_ > 0) {
        kill(authenticator_, SIGKILL);
        waitpid(authenticator_, nullptr, 0);
    }
    close(fd_);
}
