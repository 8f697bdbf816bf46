// Helper processes for one test: a D-Bus daemon of the test's own, to stand
// for the system bus, and services on it. Each ends with its object, and with
// the test program if that dies first.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
  public:
    // Where the child's standard error goes: nowhere, or into its output.
    enum class Errors { discarded, inOutput };
    // Runs the program (an absolute path) with the arguments; its standard
    // output is read through firstLine or allOutput, standard input is empty.
    explicit ChildProcess(const std::vector<std::string>& command,
                          Errors errors = Errors::discarded);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line that the child writes, without its line feed; nothing
    // when it ends or stays silent for the timeout.
    std::optional<std::string> firstLine(std::chrono::milliseconds timeout) const;
    // Everything the child writes until it closes its output; nothing when
    // that takes longer than the timeout.
    std::optional<std::string> allOutput(std::chrono::milliseconds timeout) const;

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// A bus daemon with its configuration in the directory, no activatable
// services and a policy that lets anyone own any name. It listens on a socket
// in the directory.
class PrivateBus {
  public:
    explicit PrivateBus(const std::filesystem::path& directory);
    const std::string& address() const { return address_; }

  private:
    ChildProcess daemon_;
    std::string address_;
};

// A socket that takes connections and never answers: a bus that hangs. One
// that accepts the authentication hangs after that.
class SilentSocket {
  public:
    enum class Answers { nothing, authentication };
    explicit SilentSocket(const std::filesystem::path& path, Answers answers = Answers::nothing);
    ~SilentSocket();
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

  private:
    int fd_ = -1;
    pid_t authenticator_ = -1;
};
