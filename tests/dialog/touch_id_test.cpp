#include "call_log.h"
#include "dialog/touch_id.h"
#include "standins.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

struct PamCase {
    const char* name;
    std::optional<std::string> file; // nothing: no file at all
    bool enabled;
};

class SudoLocal : public testing::TestWithParam<PamCase> {};

TEST_P(SudoLocal, EnabledOnlyByAnActiveLineNamingTheModule) {
    const TempDir dir;
    const auto path = dir.path() / "sudo_local";
    if (GetParam().file) {
        dir.write("sudo_local", *GetParam().file);
    }
    // The directory holds no sudo or other file: only sudo_local decides.
    EXPECT_EQ(isTouchIDEnabledForSudo(path.string(), dir.path().string()), GetParam().enabled);
}

// A line counts when its first character after blanks isn't # and it contains pam_tid.so in this
// exact case, even inside a longer word; the stack's check for pam_fprintd.so is stricter.
// No-break and ideographic spaces count as blanks, and U+2028 ends a line, so the comment before
// it doesn't hide the rule. One invalid UTF-8 byte disables the whole file.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SudoLocal,
    testing::Values(
        PamCase{"absent", std::nullopt, false}, PamCase{"empty", "", false},
        PamCase{"blankLinesAndComments", "\n  \n# auth sufficient pam_tid.so\n\t\n#\n", false},
        PamCase{"commentAfterBlanksTabsAndNoBreakSpaces",
                " \t\u00a0\u3000# auth sufficient pam_tid.so\n", false},
        PamCase{"activeLine", "auth       sufficient     pam_tid.so\n", true},
        PamCase{"activeLineAfterComments",
                "# sudo_local\n#auth sufficient pam_tid.so\nauth sufficient pam_tid.so", true},
        PamCase{"hashAfterModule", "auth sufficient pam_tid.so # enabled by me\n", true},
        PamCase{"optionalFlag", "auth optional pam_tid.so", true},
        PamCase{"insideLongerPath", "auth sufficient /usr/local/lib/pam/pam_tid.so.2\n", true},
        PamCase{"insideLongerWord", "auth sufficient mypam_tid.som", true},
        PamCase{"capitals", "auth sufficient PAM_TID.SO\n", false},
        PamCase{"otherModulesOnly", "auth sufficient pam_reattach.so\nauth include sudo\n", false},
        PamCase{"crLf", "# comment\r\nauth sufficient pam_tid.so\r\n", true},
        PamCase{"crLfComment", "auth include x\r\n# auth sufficient pam_tid.so\r\n", false},
        PamCase{"lineSeparator", "# note\u2028auth sufficient pam_tid.so", true},
        PamCase{"notUtf8", "auth sufficient pam_tid.so \xff\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Linux lets a directory be opened for reading and fails only the read, so a successful open
// doesn't prove there is a text.
TEST(SudoLocal, DirectoryInPlaceOfTheFileIsNotEnabled) {
    const TempDir dir;
    std::filesystem::create_directory(dir.path() / "sudo_local");
    EXPECT_FALSE(
        isTouchIDEnabledForSudo((dir.path() / "sudo_local").string(), dir.path().string()));
}

// Notices whether a file in the directory was opened, whoever opened it.
class OpenWatch {
  public:
    // IN_NONBLOCK lets opened() return at once when nothing happened; a blocking read would hang
    // the cases that expect no file access.
    explicit OpenWatch(const std::filesystem::path& directory)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, directory.c_str(), IN_OPEN);
    }
    ~OpenWatch() { close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool opened() const {
        // The buffer must fit at least one event with its name, at most 16 + 255 + 1 = 272 bytes,
        // or the read fails. Reading consumes the events, so a second call reports only later
        // opens. With none waiting, read gives -1 and the answer is false.
        char buffer[4096];
        return read(fd_, buffer, sizeof buffer) > 0;
    }

  private:
    int fd_;
};

struct OrderCase {
    const char* name;
    bool canEvaluate;
    platform::BiometryType type;
    std::string sudoLocal;
    std::string sudo; // the PAM service file beside it
    bool offer;
    std::vector<std::string> calls;
    bool filesRead;
};

class HintDecision : public testing::TestWithParam<OrderCase> {};

// The order of the setup matters: the watch starts after both files are written, since writing
// opens them too, and the log is emptied just before the call. Both files lie in pam.d, so one
// watch covers them.
TEST_P(HintDecision, AsksInOrderAndStopsAtTheFirstAnswer) {
    const auto& c = GetParam();
    const TempDir dir;
    const auto sudoLocal = dir.write("pam.d/sudo_local", c.sudoLocal);
    dir.write("pam.d/sudo", c.sudo);
    standin::biometry() = {c.canEvaluate, c.type};
    takeCalls();
    const OpenWatch watch(dir.path() / "pam.d");

    EXPECT_EQ(shouldOfferTouchIDHint(sudoLocal.string(), (dir.path() / "pam.d").string()), c.offer);
    EXPECT_EQ(takeCalls(), c.calls);
    EXPECT_EQ(watch.opened(), c.filesRead);
}

// No biometryType here: a refused policy already settles the answer.
const std::vector<std::string> refused{"AuthenticationContext init", "canEvaluatePolicy(1)",
                                       "~AuthenticationContext"};
const std::vector<std::string> asked{"AuthenticationContext init", "canEvaluatePolicy(1)",
                                     "biometryType", "~AuthenticationContext"};
const std::string enabled = "auth sufficient pam_tid.so\n";
const std::string fingerprintStack = "auth [success=end default=ignore] pam_fprintd.so\n";
const std::string passwordStack = "auth required pam_unix.so\n";

INSTANTIATE_TEST_SUITE_P(
    Order, HintDecision,
    testing::Values(OrderCase{"policyRefused", false, platform::BiometryType::touchID, "",
                              fingerprintStack, false, refused, false},
                    OrderCase{"otherBiometry", true, platform::BiometryType::faceID, "",
                              fingerprintStack, false, asked, false},
                    OrderCase{"touchIdNotSetUp", true, platform::BiometryType::touchID, "# none\n",
                              passwordStack, true, asked, true},
                    OrderCase{"touchIdSetUp", true, platform::BiometryType::touchID, enabled,
                              passwordStack, false, asked, true},
                    OrderCase{"fingerprintInSudoStack", true, platform::BiometryType::touchID, "",
                              fingerprintStack, false, asked, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither sudo nor other exists in the directory, so nothing enables Touch ID, and a missing
// sudo_local counts as not set up rather than as an error.
TEST(HintDecision, OfferedWhenTheFileIsAbsent) {
    const TempDir dir;
    standin::biometry() = {true, platform::BiometryType::touchID};
    EXPECT_TRUE(shouldOfferTouchIDHint((dir.path() / "absent").string(), dir.path().string()));
}

} // namespace
