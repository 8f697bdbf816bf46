// The fingerprint query against a stand-in fprintd on a bus of the test's
// own, which the query takes for the system bus.
#include "platform/biometry.h"

#include "private_bus.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::AuthenticationContext;
using platform::AuthenticationPolicy;
using platform::BiometryType;
using std::chrono::milliseconds;

// Generous for a loaded machine, far below libdbus's default of 25 s.
constexpr milliseconds queryBound{1000};

// Taken from the user id and not from $USER, which some cases set to another name.
std::string runningUser() {
    return getpwuid(getuid())->pw_name;
}

// The bus and how its address is written.
enum class Bus {
    privateBus,
    abstractSocket,
    // The same kind of bus as privateBus; only the spelling of its address differs.
    escapedAddress,
    // Two entries joined by a semicolon: the first names a socket that nothing listens on, the
    // second the real bus.
    afterMissingEntry,
    missingSocket,
    silentSocket,
    // Gets further than silentSocket: the authentication is answered and silence follows, so a
    // time limit on connecting alone would not be enough.
    silentAfterAuthentication,
    unprobedTransport
};

struct FprintCase {
    const char* name;
    Bus bus;
    // Arguments of the stand-in fprintd ("@me" is the running user); none: no service.
    std::optional<std::vector<std::string>> standIn;
    // $USER and $LOGNAME, where they name someone other than the running user.
    const char* userVariable;
    // The expected answer, from which the expected biometry type follows too.
    bool canEvaluate;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const FprintCase& fprintCase, std::ostream* out) {
    *out << fprintCase.name;
}

std::string caseName(const testing::TestParamInfo<FprintCase>& info) {
    return info.param.name;
}

// Puts the real user name into the arguments: for a user "me", "enrolled=@me:left-thumb" becomes
// "enrolled=me:left-thumb". Only the first "@me" of an argument is replaced.
std::vector<std::string> standInCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{FPRINT_STAND_IN};
    for (std::string argument : arguments) {
        if (const auto at = argument.find("@me"); at != std::string::npos) {
            argument.replace(at, 3, runningUser());
        }
        command.push_back(argument);
    }
    return command;
}

// Null for the kinds that run no bus daemon; busAddress then falls back to the path in the test's
// directory.
std::unique_ptr<PrivateBus> daemonFor(Bus bus, const std::filesystem::path& directory) {
    switch (bus) {
    case Bus::privateBus:
    case Bus::escapedAddress:
    case Bus::afterMissingEntry:
        return std::make_unique<PrivateBus>(directory);
    case Bus::abstractSocket:
        return std::make_unique<PrivateBus>(directory, PrivateBus::Socket::abstract);
    default:
        return nullptr;
    }
}

// Every "/" and "-" as an escape, in both cases of hexadecimal digits.
std::string escaped(const std::string& address) {
    std::string result;
    for (const char c : address) {
        // "unix:path=/tmp/a-b" becomes "unix:path=%2ftmp%2fa%2Db", the same address once the
        // escapes are decoded.
        result += c == '/' ? "%2f" : c == '-' ? "%2D" : std::string(1, c);
    }
    return result;
}

std::string busAddress(Bus bus, const PrivateBus* daemon, const std::filesystem::path& directory) {
    // Must name the same file as silentBusFor. With a silent socket there the address leads to it;
    // in the missing-socket cases nothing is created at that path.
    const std::string missing = "unix:path=" + (directory / "bus-socket").string();
    switch (bus) {
    case Bus::escapedAddress:
        // This kind and afterMissingEntry need a daemon, so daemonFor must keep returning one for
        // both.
        return escaped(daemon->address());
    case Bus::afterMissingEntry:
        return missing + ";" + daemon->address();
    case Bus::unprobedTransport:
        return "tcp:host=127.0.0.1,port=9";
    default:
        return daemon ? daemon->address() : missing;
    }
}

// Creates the socket at the path that busAddress falls back to, for the two silent kinds only.
std::unique_ptr<SilentSocket> silentBusFor(Bus bus, const std::filesystem::path& directory) {
    const auto answers = bus == Bus::silentAfterAuthentication
                             ? SilentSocket::Answers::authentication
                             : SilentSocket::Answers::nothing;
    const bool silent = bus == Bus::silentSocket || bus == Bus::silentAfterAuthentication;
    return silent ? std::make_unique<SilentSocket>(directory / "bus-socket", answers) : nullptr;
}

// The bus, the stand-in on it and the environment of one case, for as long as
// the object lives.
class FprintWorld {
  public:
    explicit FprintWorld(const FprintCase& fprintCase)
        : bus_(daemonFor(fprintCase.bus, dir_.path())),
          silentBus_(silentBusFor(fprintCase.bus, dir_.path())),
          address_(busAddress(fprintCase.bus, bus_.get(), dir_.path())),
          user_(fprintCase.userVariable ? fprintCase.userVariable : runningUser()),
          busVariable_("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str()),
          userVariable_("USER", user_.c_str()), logNameVariable_("LOGNAME", user_.c_str()) {
        if (fprintCase.standIn) {
            // Started in the body, once the members have set the bus address in the environment,
            // because the command line does not carry it.
            standIn_ = std::make_unique<ChildProcess>(standInCommand(*fprintCase.standIn));
            // Waiting for this line keeps the query from running before the service is there. No
            // line at all also differs from "ready" and ends the case with an exception.
            if (standIn_->firstLine(std::chrono::seconds(10)) != "ready") {
                throw std::runtime_error("the stand-in fprintd did not start");
            }
        }
    }

  private:
    TempDir dir_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<SilentSocket> silentBus_;
    std::string address_;
    std::string user_;
    ScopedEnvironment busVariable_;
    ScopedEnvironment userVariable_;
    ScopedEnvironment logNameVariable_;
    std::unique_ptr<ChildProcess> standIn_;
};

// Qt's diagnostics would reach standard error; the query must cause none.
std::vector<std::string> qtMessages;
// Qt takes a plain function pointer as its handler, so the messages go to a global list and not to
// the fixture.
void recordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    qtMessages.push_back(text.toStdString());
}

milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

class FprintdBiometry : public testing::TestWithParam<FprintCase> {
  protected:
    void SetUp() override {
        // The list is shared by all cases of the program, so each starts by emptying it.
        qtMessages.clear();
        qInstallMessageHandler(recordQtMessage);
    }
    // A null handler gives Qt its default one back.
    void TearDown() override { qInstallMessageHandler(nullptr); }

    static void expectInBound(milliseconds elapsed) {
        // Recorded before the check, so the time appears in the test report for passing cases too.
        RecordProperty("elapsed_ms", static_cast<int>(elapsed.count()));
        EXPECT_LT(elapsed, queryBound);
    }
};

// As in the program, where the dialog's application object exists by then.
TEST_P(FprintdBiometry, AnswersFromTheDaemon) {
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "biometry_fprintd_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    const FprintWorld world(GetParam());
    const auto start = std::chrono::steady_clock::now();
    auto context = AuthenticationContext::init();
    const bool canEvaluate =
        context->canEvaluatePolicy(AuthenticationPolicy::deviceOwnerAuthenticationWithBiometrics);
    const BiometryType type = context->biometryType();
    // Destroyed inside the timed span, so a context that blocks while going away fails the bound
    // as well.
    context.reset();
    expectInBound(since(start));

    EXPECT_EQ(canEvaluate, GetParam().canEvaluate);
    EXPECT_EQ(type, GetParam().canEvaluate ? BiometryType::touchID : BiometryType::none);
    EXPECT_EQ(qtMessages, std::vector<std::string>{});
}

// The query may also come before any application object exists: asked from a
// process of its own that never makes one. Apart, a query that hangs fails
// its case instead of stalling the test program.
class FprintdBiometryInOwnProcess : public FprintdBiometry {};

TEST_P(FprintdBiometryInOwnProcess, AnswersFromTheDaemon) {
    // Set up before the probe starts, so that the probe finds the bus address in its environment.
    const FprintWorld world(GetParam());
    const auto start = std::chrono::steady_clock::now();
    const ChildProcess probe({BIOMETRY_PROBE});
    // This wait is ten times the bound, so a probe that stays silent that long also fails the time
    // check. The measured time includes starting the process.
    const std::optional<std::string> answer = probe.firstLine(std::chrono::seconds(10));
    expectInBound(since(start));

    EXPECT_EQ(answer, GetParam().canEvaluate ? "1 1 0" : "0 0 0");
}

using Args = std::vector<std::string>;

// Shared by the suites with and without an application object, so both ask the same question.
const FprintCase fingersOfTheRunningUser{"FingersOfTheRunningUser", Bus::privateBus,
                                         Args{"enrolled=@me:right-index-finger,left-thumb"},
                                         nullptr, true};
// A finger is enrolled, so the expected refusal can only come from the silence.
const FprintCase managerNeverAnswers{
    "ManagerNeverAnswers", Bus::privateBus,
    Args{"default-device=silent", "enrolled=@me:right-index-finger"}, nullptr, false};

// Where something other than missing prints should decide, the running user has a finger enrolled.
// The someone-else case enrols only the user named by $USER and $LOGNAME, so it fails if the query
// trusts those variables.
INSTANTIATE_TEST_SUITE_P(
    DaemonAnswers, FprintdBiometry,
    testing::Values(
        fingersOfTheRunningUser,
        FprintCase{"FingersOnlyOfTheUserNamedInTheEnvironment", Bus::privateBus,
                   Args{"enrolled=someone-else:right-index-finger"}, "someone-else", false},
        FprintCase{"NoDevice", Bus::privateBus,
                   Args{"default-device=none", "enrolled=@me:right-index-finger"}, nullptr, false},
        FprintCase{"NoEnrolledPrintsError", Bus::privateBus, Args{}, nullptr, false},
        FprintCase{"EmptyFingerList", Bus::privateBus, Args{"enrolled=@me:"}, nullptr, false},
        FprintCase{"ListingRefused", Bus::privateBus,
                   Args{"list=refuse", "enrolled=@me:right-index-finger"}, nullptr, false}),
    caseName);

// Silence at the two calls in turn, first when asking for the default device and then when listing
// the fingers. Both must end in a refusal within the bound.
INSTANTIATE_TEST_SUITE_P(NothingAnswers, FprintdBiometry,
                         testing::Values(managerNeverAnswers,
                                         FprintCase{
                                             "DeviceNeverAnswers", Bus::privateBus,
                                             Args{"list=silent", "enrolled=@me:right-index-finger"},
                                             nullptr, false}),
                         caseName);

// Each form must reach a working bus and answer true; a parser that skips escapes or stops at the
// first entry would give false.
INSTANTIATE_TEST_SUITE_P(
    BusAddressForms, FprintdBiometry,
    testing::Values(FprintCase{"AbstractSocket", Bus::abstractSocket,
                               Args{"enrolled=@me:right-index-finger"}, nullptr, true},
                    FprintCase{"EscapedPath", Bus::escapedAddress,
                               Args{"enrolled=@me:right-index-finger"}, nullptr, true},
                    FprintCase{"SecondEntryAfterAMissingSocket", Bus::afterMissingEntry,
                               Args{"enrolled=@me:right-index-finger"}, nullptr, true}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    NoDaemon, FprintdBiometry,
    testing::Values(FprintCase{"NoServiceOnTheBus", Bus::privateBus, std::nullopt, nullptr, false},
                    FprintCase{"NoBusAtAll", Bus::missingSocket, std::nullopt, nullptr, false},
                    FprintCase{"OnlyATransportThatIsNotProbed", Bus::unprobedTransport,
                               std::nullopt, nullptr, false}),
    caseName);

// libdbus itself would wait without limit for this bus.
INSTANTIATE_TEST_SUITE_P(
    WithoutApplication, FprintdBiometryInOwnProcess,
    testing::Values(fingersOfTheRunningUser, managerNeverAnswers,
                    FprintCase{"BusNeverAnswers", Bus::silentSocket, std::nullopt, nullptr, false},
                    FprintCase{"BusNeverAnswersAfterAuthentication", Bus::silentAfterAuthentication,
                               std::nullopt, nullptr, false}),
    caseName);

} // namespace
