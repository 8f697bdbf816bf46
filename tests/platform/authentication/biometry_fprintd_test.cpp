// The fingerprint query against a stand-in fprintd on a bus of the test's
// own, which the query takes for the system bus. Each case asks from a probe
// process of its own, started and asked as the program does, so a query that
// hangs fails its case instead of stalling the test program, and everything
// the probe writes, standard error included, is seen.
#include "private_bus.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Generous for a loaded machine; the query's own deadline is a second.
constexpr milliseconds answerBound{3000};

std::string runningUser() {
    return getpwuid(getuid())->pw_name;
}

enum class Bus { privateBus, missingSocket, silentSocket, silentAfterAuthentication };

struct FprintCase {
    const char* name;
    Bus bus;
    // Arguments of the stand-in fprintd ("@me" is the running user); none: no service.
    std::optional<std::vector<std::string>> standIn;
    // $USER and $LOGNAME, where they name someone other than the running user.
    const char* userVariable;
    bool canEvaluate;
};

void PrintTo(const FprintCase& fprintCase, std::ostream* out) {
    *out << fprintCase.name;
}

std::string caseName(const testing::TestParamInfo<FprintCase>& info) {
    return info.param.name;
}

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
        : bus_(fprintCase.bus == Bus::privateBus ? std::make_unique<PrivateBus>(dir_.path())
                                                 : nullptr),
          silentBus_(silentBusFor(fprintCase.bus, dir_.path())),
          address_(bus_ ? bus_->address() : "unix:path=" + (dir_.path() / "bus-socket").string()),
          user_(fprintCase.userVariable ? fprintCase.userVariable : runningUser()),
          busVariable_("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str()),
          userVariable_("USER", user_.c_str()), logNameVariable_("LOGNAME", user_.c_str()) {
        if (fprintCase.standIn) {
            standIn_ = std::make_unique<ChildProcess>(standInCommand(*fprintCase.standIn));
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

// The probe's line: the answer, the biometry type and the time from the
// start of the question to the answer.
struct ProbeAnswer {
    int canEvaluate = -1;
    int type = -1;
    long long microseconds = -1;
};

std::optional<ProbeAnswer> probeAnswer(const std::string& output) {
    std::istringstream line(output);
    ProbeAnswer answer;
    long long waited = 0;
    std::string rest;
    if (!(line >> answer.canEvaluate >> answer.type >> answer.microseconds >> waited) ||
        line >> rest) {
        return std::nullopt;
    }
    return answer;
}

class FprintdBiometry : public testing::TestWithParam<FprintCase> {};

TEST_P(FprintdBiometry, AnswersByTheDeadline) {
    const FprintWorld world(GetParam());
    const ChildProcess probe({BIOMETRY_PROBE}, ChildProcess::Errors::inOutput);
    const std::optional<std::string> output = probe.allOutput(std::chrono::seconds(10));
    ASSERT_TRUE(output.has_value()) << "the probe did not end";
    const std::optional<ProbeAnswer> answer = probeAnswer(*output);
    ASSERT_TRUE(answer.has_value()) << "one line of numbers and nothing else: " << *output;

    RecordProperty("answer_us", static_cast<int>(answer->microseconds));
    EXPECT_LT(milliseconds(answer->microseconds / 1000), answerBound);
    EXPECT_EQ(answer->canEvaluate, GetParam().canEvaluate ? 1 : 0);
    EXPECT_EQ(answer->type, GetParam().canEvaluate ? 1 : 0);
}

// A library may still set variables while the query runs (Qt's GTK theme
// does under GNOME on Wayland); the query's thread must not read the
// environment meanwhile, or getenv can crash.
TEST(FprintdBiometryBesideStartUp, AnswersWhileTheEnvironmentChanges) {
    const FprintWorld world({"enrolled", Bus::privateBus,
                             std::vector<std::string>{"enrolled=@me:right-index-finger"}, nullptr,
                             true});
    // A race: many runs, each a new process.
    for (int run = 0; run < 50; ++run) {
        const ChildProcess probe({BIOMETRY_PROBE, "60", "churn"}, ChildProcess::Errors::inOutput);
        const std::optional<std::string> output = probe.allOutput(std::chrono::seconds(10));
        ASSERT_TRUE(output.has_value()) << "the probe did not end, run " << run;
        const std::optional<ProbeAnswer> answer = probeAnswer(*output);
        ASSERT_TRUE(answer.has_value()) << "run " << run << ": " << *output;
        EXPECT_EQ(answer->canEvaluate, 1) << "run " << run;
    }
}

using Args = std::vector<std::string>;

// Asked without waiting, as the dialog asks: the answer is not known at
// once, and whoever asked is told when it comes by the deadline, and only
// then.
struct NoticeCase {
    const char* name;
    Args standIn;
    std::string probeSays; // known at once, told, can evaluate
};

class FprintdNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(FprintdNotice, TellsOfAnAnswerByTheDeadline) {
    const FprintWorld world({GetParam().name, Bus::privateBus, GetParam().standIn, nullptr, false});
    const ChildProcess probe({BIOMETRY_PROBE, "told"}, ChildProcess::Errors::inOutput);
    const std::optional<std::string> output = probe.allOutput(std::chrono::seconds(10));
    ASSERT_TRUE(output.has_value()) << "the probe did not end";
    EXPECT_EQ(*output, GetParam().probeSays + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Notice, FprintdNotice,
    testing::Values(
        NoticeCase{"AnswersLate", Args{"enrolled=@me:right-index-finger", "delay=100"}, "0 1 1"},
        NoticeCase{"AnswersNoLate", Args{"enrolled=someone-else:right-index-finger", "delay=100"},
                   "0 1 0"},
        NoticeCase{"NeverAnswers", Args{"enrolled=@me:right-index-finger", "default-device=silent"},
                   "0 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    DaemonAnswers, FprintdBiometry,
    testing::Values(
        FprintCase{"FingersOfTheRunningUser", Bus::privateBus,
                   Args{"enrolled=@me:right-index-finger,left-thumb"}, nullptr, true},
        FprintCase{"FingersOnlyOfTheUserNamedInTheEnvironment", Bus::privateBus,
                   Args{"enrolled=someone-else:right-index-finger"}, "someone-else", false},
        FprintCase{"NoDevice", Bus::privateBus,
                   Args{"default-device=none", "enrolled=@me:right-index-finger"}, nullptr, false},
        FprintCase{"NoEnrolledPrintsError", Bus::privateBus, Args{}, nullptr, false},
        FprintCase{"EmptyFingerList", Bus::privateBus, Args{"enrolled=@me:"}, nullptr, false},
        FprintCase{"ListingRefused", Bus::privateBus,
                   Args{"list=refuse", "enrolled=@me:right-index-finger"}, nullptr, false}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    NothingAnswers, FprintdBiometry,
    testing::Values(FprintCase{"ManagerNeverAnswers", Bus::privateBus,
                               Args{"default-device=silent", "enrolled=@me:right-index-finger"},
                               nullptr, false},
                    FprintCase{"DeviceNeverAnswers", Bus::privateBus,
                               Args{"list=silent", "enrolled=@me:right-index-finger"}, nullptr,
                               false},
                    // libdbus itself waits without limit for these buses; the query's
                    // thread is left waiting when the probe ends.
                    FprintCase{"BusNeverAnswers", Bus::silentSocket, std::nullopt, nullptr, false},
                    FprintCase{"BusNeverAnswersAfterAuthentication", Bus::silentAfterAuthentication,
                               std::nullopt, nullptr, false}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    NoDaemon, FprintdBiometry,
    testing::Values(FprintCase{"NoServiceOnTheBus", Bus::privateBus, std::nullopt, nullptr, false},
                    FprintCase{"NoBusAtAll", Bus::missingSocket, std::nullopt, nullptr, false}),
    caseName);

} // namespace
