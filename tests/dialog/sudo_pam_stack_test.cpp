// sudo's PAM stack read from fixture trees laid out as /etc/pam.d is: does
// it have an active auth rule with pam_fprintd.so?
#include "dialog/touch_id.h"
#include "pam_tree.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The name reaches the test's name through caseName, so it may hold only ASCII letters, digits and
// underscores and must be unique within its instantiation. An empty tree is a case of its own:
// neither sudo nor other exists.
struct StackCase {
    const char* name;
    std::vector<PamFile> tree;
    bool enabled;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StackCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const StackCase& stackCase, std::ostream* out) {
    *out << stackCase.name;
}

// sudo_local lies beside pam.d, not in it, so the two sources can be set apart. The case trees
// list no sudo_local, which leaves the stack to decide.
bool enabledIn(const TempDir& dir) {
    return isTouchIDEnabledForSudo((dir.path() / "sudo_local").string(),
                                   (dir.path() / "pam.d").string());
}

class SudoPamStack : public testing::TestWithParam<StackCase> {};

TEST_P(SudoPamStack, EnabledOnlyByAnActiveAuthRuleWithTheModule) {
    const TempDir dir;
    layPamTree(dir, GetParam().tree);
    EXPECT_EQ(enabledIn(dir), GetParam().enabled);
}

std::string caseName(const testing::TestParamInfo<StackCase>& info) {
    return info.param.name;
}

// Debian 12's files after `pam-auth-update --enable fprintd`.
const std::string debianSudo = "#%PAM-1.0\n\n"
                               "# Set up user limits from /etc/security/limits.conf.\n"
                               "session    required   pam_limits.so\n\n"
                               "@include common-auth\n"
                               "@include common-account\n"
                               "@include common-session-noninteractive\n";
// The fingerprint rule brings tabs, a control with a blank inside its brackets, arguments and a
// trailing comment at once. Its success=2 skips the next two rules, pam_unix.so and pam_deny.so,
// and lands on pam_permit.so; pam_unix.so stands one nearer and so has success=1.
const std::string debianCommonAuth =
    "# here are the per-package modules (the \"Primary\" block)\n"
    "auth\t[success=2 default=ignore]\tpam_fprintd.so max-tries=1 timeout=10 # debug\n"
    "auth\t[success=1 default=ignore]\tpam_unix.so nullok try_first_pass\n"
    "auth\trequisite\t\t\tpam_deny.so\n"
    "auth\trequired\t\t\tpam_permit.so\n";
const std::string debianCommonAuthWithout = "auth\t[success=1 default=ignore]\tpam_unix.so nullok\n"
                                            "auth\trequisite\t\t\tpam_deny.so\n"
                                            "auth\trequired\t\t\tpam_permit.so\n";
// Holds no auth rule, but sudo's file pulls it in with @include, and an @include of an absent file
// is expected to make the answer false. The Debian tree therefore can't do without it.
const std::string debianCommonAccount =
    "account\t[success=1 new_authtok_reqd=done default=ignore]\tpam_unix.so\n";
const std::string debianCommonSession = "session\trequired\tpam_unix.so\n";
// Fedora's, as authselect writes them with fingerprints on.
const std::string fedoraSudo = "#%PAM-1.0\n"
                               "auth       include      system-auth\n"
                               "account    include      system-auth\n"
                               "password   include      system-auth\n"
                               "session    include      system-auth\n";
const std::string fedoraSystemAuth = "auth        required      pam_env.so\n"
                                     "auth        sufficient    pam_fprintd.so\n"
                                     "auth        sufficient    pam_unix.so nullok\n"
                                     "auth        required      pam_deny.so\n";

// FedoraPasswordAuthSubstack has no postlogin file and is still enabled: an absent file behind
// auth include is one failing rule, whereas behind @include it spoils the whole stack. A substack
// must be descended into like an include, or the module in password-auth would be missed.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SudoPamStack,
    testing::Values(
        StackCase{"DebianCommonAuth",
                  {{"sudo", debianSudo},
                   {"common-auth", debianCommonAuth},
                   {"common-account", debianCommonAccount},
                   {"common-session-noninteractive", debianCommonSession}},
                  true},
        StackCase{"DebianWithoutFingerprints",
                  {{"sudo", debianSudo},
                   {"common-auth", debianCommonAuthWithout},
                   {"common-account", debianCommonAccount},
                   {"common-session-noninteractive", debianCommonSession}},
                  false},
        StackCase{
            "FedoraSystemAuth", {{"sudo", fedoraSudo}, {"system-auth", fedoraSystemAuth}}, true},
        StackCase{"FedoraPasswordAuthSubstack",
                  {{"sudo", "auth substack password-auth\nauth include postlogin\n"},
                   {"password-auth", "auth [success=done default=bad] pam_fprintd.so\n"}},
                  true},
        StackCase{"IncludeInAnyCase",
                  {{"sudo", "@Include common-auth\n"},
                   {"common-auth", "auth sufficient pam_fprintd.so\n"}},
                  true},
        StackCase{"AbsoluteInclude",
                  {{"sudo", "@include @dir/elsewhere/fingers\n"},
                   {"elsewhere/fingers", "auth sufficient pam_fprintd.so\n"}},
                  true}),
    caseName);

// In EscapedBracketInsideTheControl the control runs to the second bracket; ending it at the
// escaped one would make x=y] the module. ContinuedLine joins to auth sufficient pam_fprintd.so:
// blanks may follow the backslash, and a comment line in the middle doesn't end the rule.
INSTANTIATE_TEST_SUITE_P(
    RuleForms, SudoPamStack,
    testing::Values(
        StackCase{"BracketedControlWithSpaces",
                  {{"sudo", "auth [success=end default=ignore] pam_fprintd.so max-tries=1\n"}},
                  true},
        StackCase{"EscapedBracketInsideTheControl",
                  {{"sudo", "auth [default=ignore \\] x=y] pam_fprintd.so\n"}},
                  true},
        StackCase{"CommentAfterTheModule",
                  {{"sudo", "auth sufficient pam_fprintd.so # fingerprint first\n"}},
                  true},
        StackCase{"QuietRule", {{"sudo", "-auth sufficient pam_fprintd.so\n"}}, true},
        StackCase{"TypeInCapitals", {{"sudo", "AUTH Sufficient pam_fprintd.so\n"}}, true},
        StackCase{"ContinuedLine",
                  {{"sudo", "auth \\\n\tsufficient \\  \n# in between\n  pam_fprintd.so\n"}},
                  true},
        StackCase{"FullPath",
                  {{"sudo", "auth sufficient /lib/x86_64-linux-gnu/security/pam_fprintd.so\n"}},
                  true},
        StackCase{"NoFinalLineFeed", {{"sudo", "auth sufficient pam_fprintd.so"}}, true}),
    caseName);

// The module has to stand right after the control of an auth rule and is compared by its whole
// file name. With a carriage return the name read is one character longer and doesn't match,
// though sudo_local accepts such line ends. In the last case the first rule alone would enable;
// the answer is false because -@INCLUDE, with its dash and capitals, still counts as an @include,
// and its file is absent.
INSTANTIATE_TEST_SUITE_P(
    NotActive, SudoPamStack,
    testing::Values(
        StackCase{"OnlyInAccount", {{"sudo", "account required pam_fprintd.so\n"}}, false},
        StackCase{"OnlyInAComment",
                  {{"sudo", "# auth sufficient pam_fprintd.so\n"
                            "  #auth sufficient pam_fprintd.so\n"
                            "auth required pam_unix.so # pam_fprintd.so\n"}},
                  false},
        StackCase{
            "OnlyAsAnArgument", {{"sudo", "auth required pam_unix.so pam_fprintd.so\n"}}, false},
        StackCase{"ContinuedIntoTheArguments",
                  {{"sudo", "auth required pam_unix.so \\\n pam_fprintd.so\n"}},
                  false},
        StackCase{"CommentEndsTheLineBeforeABackslash",
                  {{"sudo", "auth required pam_unix.so # note \\\n"
                            "account required pam_fprintd.so\n"}},
                  false},
        StackCase{"LongerName",
                  {{"sudo", "auth sufficient pam_fprintd.so.old\n"
                            "auth sufficient mypam_fprintd.so\n"
                            "auth sufficient /lib/security/not_pam_fprintd.so\n"}},
                  false},
        StackCase{"CarriageReturnIsPartOfTheName",
                  {{"sudo", "auth sufficient pam_fprintd.so\r\n"}},
                  false},
        StackCase{"AccountIncludeIsNotFollowed",
                  {{"sudo", "account include fingers\n"},
                   {"fingers", "auth sufficient pam_fprintd.so\n"}},
                  false},
        StackCase{
            "AuthIncludeTakesOnlyAuthRules",
            {{"sudo", "auth include fingers\n"}, {"fingers", "account required pam_fprintd.so\n"}},
            false},
        StackCase{"IncludeOfAnAbsentFile", {{"sudo", "@include common-auth\n"}}, false},
        StackCase{"ModuleBesideAnIncludeOfAnAbsentFile",
                  {{"sudo", "auth sufficient pam_fprintd.so\n-@INCLUDE common-auth\n"}},
                  false}),
    caseName);

// The other file is consulted when sudo's yields no auth rule, be it absent, unreadable or holding
// just session rules. One auth rule is enough to shut it out, even an auth include whose file is
// absent, since that counts as a rule that fails. The false after a file's text marks it as
// unreadable.
INSTANTIATE_TEST_SUITE_P(ServiceFiles, SudoPamStack,
                         testing::Values(StackCase{"NoSudoFileThenOther",
                                                   {{"other", "auth sufficient pam_fprintd.so\n"}},
                                                   true},
                                         StackCase{"SudoFileWithoutAuthRulesThenOther",
                                                   {{"sudo", "session required pam_limits.so\n"},
                                                    {"other", "auth sufficient pam_fprintd.so\n"}},
                                                   true},
                                         StackCase{"AbsentAuthIncludeIsARuleThatFails",
                                                   {{"sudo", "auth include common-auth\n"},
                                                    {"other", "auth sufficient pam_fprintd.so\n"}},
                                                   false},
                                         StackCase{"OtherOnlyStandsIn",
                                                   {{"sudo", "auth required pam_unix.so\n"},
                                                    {"other", "auth sufficient pam_fprintd.so\n"}},
                                                   false},
                                         StackCase{"UnreadableSudoFileThenOther",
                                                   {{"sudo", "", false},
                                                    {"other", "auth sufficient pam_fprintd.so\n"}},
                                                   true},
                                         StackCase{"NeitherFile", {}, false}),
                         caseName);

// An include loop makes the stack fail, so IncludeLoop is false although b names the module. In
// LoopThroughASubstack the loop passes through a substack and doesn't take away the rule already
// found in sudo's file. An unreadable include is empty rather than absent, so the walk goes on to
// common-auth. Reading one file twice in a row is no loop, so a file seen before can't simply be
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Walks, SudoPamStack,
    testing::Values(
        // libpam goes round such a loop until it can open no more files.
        StackCase{"IncludeLoop",
                  {{"sudo", "@include a\n"},
                   {"a", "@include b\n"},
                   {"b", "@include a\nauth include sudo\nauth sufficient pam_fprintd.so\n"}},
                  false},
        StackCase{"LoopThroughASubstack",
                  {{"sudo", "auth sufficient pam_fprintd.so\nauth substack a\n"},
                   {"a", "@include b\n"},
                   {"b", "auth substack a\n"}},
                  true},
        StackCase{"IncludeLoopWithoutTheModule",
                  {{"sudo", "@include a\nauth required pam_unix.so\n"},
                   {"a", "auth substack sudo\n@include a\n"}},
                  false},
        StackCase{"UnreadableIncludeIsEmpty",
                  {{"sudo", "@include broken\nauth include broken\n@include common-auth\n"},
                   {"broken", "", false},
                   {"common-auth", "auth sufficient pam_fprintd.so\n"}},
                  true},
        StackCase{"SameFileTwice",
                  {{"sudo", "auth include common-auth\n@include common-auth\n"},
                   {"common-auth", "auth sufficient pam_fprintd.so\n"}},
                  true}),
    caseName);

// A chain sudo -> link1 -> link2 ... with the module in its last file: found
// when the chain has at most 32 files, not when it is longer.
std::vector<PamFile> chainOf(int files) {
    // The count includes sudo itself, so chainOf(3) gives sudo, link1 including link2, and link2
    // with the module. It has to be at least 2: with 1 the module would go into link0, which
    // nothing includes.
    std::vector<PamFile> tree{{"sudo", "@include link1\n"}};
    for (int i = 1; i < files - 1; ++i) {
        tree.push_back(
            {"link" + std::to_string(i), "@include link" + std::to_string(i + 1) + "\n"});
    }
    tree.push_back({"link" + std::to_string(files - 1), "auth sufficient pam_fprintd.so\n"});
    return tree;
}

// The pair pins the limit from both sides: in chainOf(32) the module sits in link31, the 32nd
// file, in chainOf(33) in link32, one too far. A plain TEST may share the name SudoPamStack
// because the parameterised suites register with a prefix, as in Walks/SudoPamStack.
TEST(SudoPamStack, WalkStopsAfterThirtyTwoFiles) {
    const TempDir within;
    layPamTree(within, chainOf(32));
    EXPECT_TRUE(enabledIn(within));
    const TempDir beyond;
    layPamTree(beyond, chainOf(33));
    EXPECT_FALSE(enabledIn(beyond));
}

// sudo_local's own rule still counts beside the stack.
TEST(SudoPamStack, SudoLocalAloneStillEnables) {
    // The three files that debianSudo includes are left out, so the stack can't enable anything
    // and the true must come from sudo_local.
    const TempDir dir;
    dir.write("sudo_local", "auth sufficient pam_tid.so\n");
    dir.write("pam.d/sudo", debianSudo);
    EXPECT_TRUE(enabledIn(dir));
}

} // namespace
