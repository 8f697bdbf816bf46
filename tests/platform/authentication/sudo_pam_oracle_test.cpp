// The check of sudo's PAM stack against libpam itself: each fixture tree is
// read by the check and by the system's libpam (pam_start_confdir on the
// tree, in a process of its own), which authenticates on service "sudo" with
// stand-in modules. Every stand-in ignores the request, so the stack runs
// through; the one in place of pam_fprintd.so marks that it was called. The
// check must say "set up" exactly when it was: the hint is only worth hiding
// when sudo would ask for a fingerprint.
//
// libpam 1.5.2 looks for included files named without a path in /etc/pam.d
// even under pam_start_confdir, so the trees name them by full path ("@dir/").
#include "pam_tree.h"
#include "platform/authentication/pam_config.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What libpam did when it authenticated for sudo.
enum class Libpam { callsModule, skipsModule, failsToStart, crashes };

// Puts a verdict into the failure messages of CheckAgreesWithLibpam. The texts are verb phrases
// because they finish the sentences begun there: "it calls the module", "which skips the module".
// Without this operator the messages would not compile, since a scoped enumeration does not turn
// into a number by itself.
std::ostream& operator<<(std::ostream& out, Libpam libpam) {
    // Indexed by the enumerator's value, so the order here must be that of Libpam: callsModule is
    // 0 and picks "calls the module", crashes is 3 and picks the last. An enumerator added there
    // needs its text at the same place here, or the lookup reads past the array.
    constexpr const char* names[] = {"calls the module", "skips the module", "fails to start",
                                     "crashes"};
    return out << names[static_cast<int>(libpam)];
}

// Runs the verdict program on one folder and turns the way it ended into a Libpam: a signal means
// a crash, an exit status is looked up in a table. The expectations only record a failure and do
// not return, so the function goes on to give some verdict even after one of them fails.
Libpam libpamOn(const std::filesystem::path& confdir) {
    const std::string program = LIBPAM_VERDICT;
    // A copy that is not const, because posix_spawn wants its arguments as char* and data() gives
    // that without a cast. It has to stay alive until the spawn call has returned.
    std::string folder = confdir.string();
    // The program's own path comes first by convention, then the folder, which is the one argument
    // the program accepts: with another count it exits 3, which is no verdict. The null pointer
    // ends the list.
    char* const arguments[] = {const_cast<char*>(program.c_str()), folder.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns an error number instead of setting errno, so 0 is success. It takes the
    // path as given, without searching PATH, and the child gets this process's environment through
    // environ.
    EXPECT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    // Waits, without a time limit, until the child has ended, and collects it so that no zombie is
    // left for each row. The status word holds both kinds of ending and is only readable through
    // the W macros below.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    // This has to be asked before the exit status is read: WEXITSTATUS has a meaning only for a
    // child that exited by itself. A crash is an expected outcome for some rows, such as
    // DirectiveWithoutAName, so it is returned as a verdict and fails nothing here.
    if (WIFSIGNALED(status)) {
        return Libpam::crashes;
    }
    // The place in the table is the exit status of libpam_verdict: 0 called, 1 not called, 2 would
    // not start. The two must change together.
    constexpr Libpam byStatus[] = {Libpam::callsModule, Libpam::skipsModule, Libpam::failsToStart};
    // Anything from 3 up says that the oracle did not do its work, as with 3 for wrong arguments
    // or 127 when the program could not be executed, and says nothing about the configuration.
    EXPECT_LT(WEXITSTATUS(status), std::size(byStatus)) << "the oracle failed";
    // The expectation above does not stop the function, so the index is held inside the table: a
    // status of 127 becomes min(127, 2) = 2 and reads as failsToStart, in a test that has already
    // failed.
    return byStatus[std::min<std::size_t>(WEXITSTATUS(status), std::size(byStatus) - 1)];
}

// Where libpam's versions differ, the check follows libpam 1.5.2 (Debian 12):
// libpam 1.7 (Debian 13) assembles continued lines otherwise in two rare
// cases, and on one include loop reads memory it never set, so that its
// verdict there changes from run to run.
struct OracleCase {
    // Becomes the last part of the test's name through caseName, so it may hold only letters,
    // digits and underscores and must be unique within its group. Different groups may share a
    // name, as Layouts and MissingInclude do with Substack.
    const char* name;
    // The files of the configuration folder, where "sudo" is the service's own file and "other"
    // the one libpam falls back to. An empty list is a valid case: NeitherFile has no files at
    // all.
    std::vector<PamFile> tree;
    // This is also what the check is held to, whichever libpam the test runs on.
    Libpam libpam;                 // as observed with libpam 1.5.2
    // A list, because one configuration may end in more than one way. When it is not empty it
    // replaces the verdict above instead of adding to it, so a row that may still call the module
    // must name that again, as DirectiveLoopUnderAnAuthInclude does with {calls, skips}.
    std::vector<Libpam> libpam17{}; // as observed with libpam 1.7, where that differs
};

// GoogleTest finds this by the type of its argument and uses it wherever it prints a parameter.
// Without it, a failing row would be shown as the raw bytes of the struct.
void PrintTo(const OracleCase& oracleCase, std::ostream* out) {
    *out << oracleCase.name;
}

// Holds no state of its own; it ties the groups of rows below to the one test body. Each row runs
// as a test named group/SudoPamOracle.CheckAgreesWithLibpam/row.
class SudoPamOracle : public testing::TestWithParam<OracleCase> {};

// Makes two separate comparisons, so that a failure tells which side moved: the installed libpam
// against what was observed of it, then the check against libpam 1.5.2. Both are expectations and
// not assertions, so one run reports both.
TEST_P(SudoPamOracle, CheckAgreesWithLibpam) {
    const TempDir dir;
    // The oracle and the check read this same folder, so a difference between them comes from how
    // they read the rules and not from what was written.
    const std::filesystem::path confdir = layPamTree(dir, GetParam().tree);
    const Libpam libpam = libpamOn(confdir);
    // The service and module names must match those fixed in libpam_verdict.cpp, or the two sides
    // would answer different questions.
    const bool ours = platform::authStackHasModule(confdir.string(), "sudo", "pam_fprintd.so");
    const OracleCase& row = GetParam();
    // Picks the verdicts to accept from the installed libpam. For AfterABackslash that is {skips}
    // with LIBPAM_1_7 true and {calls} otherwise; a row without a 1.7 list gives its single
    // verdict in both. LIBPAM_1_7 is used as an expression, so it needs a value even where it is
    // false.
    const std::vector<Libpam> observed =
        LIBPAM_1_7 && !row.libpam17.empty() ? row.libpam17 : std::vector{row.libpam};
    EXPECT_NE(std::find(observed.begin(), observed.end(), libpam), observed.end())
        << "libpam itself changed: it " << libpam;
    // Compared with the row and not with the verdict just obtained, so the check has to give the
    // same answer on every libpam. Skipping, failing to start and crashing all count as "not set
    // up", because the module is called in none of them.
    EXPECT_EQ(ours, row.libpam == Libpam::callsModule)
        << "the check differs from libpam 1.5.2, which " << row.libpam;
}

// Given to each group below as its naming function; without it GoogleTest would number the rows,
// and a failure would not say which configuration it is about.
std::string caseName(const testing::TestParamInfo<OracleCase>& info) {
    return info.param.name;
}

using namespace std::string_literals;

// Short forms of the enumerators, to keep the rows below readable as tables.
constexpr Libpam calls = Libpam::callsModule;
constexpr Libpam skips = Libpam::skipsModule;
constexpr Libpam failsToStart = Libpam::failsToStart;
constexpr Libpam crashes = Libpam::crashes;

// Ends in a line feed so that rows can join further rules before or after it. Put in "other" while
// sudo's own rules lead to no such module, it also shows which stack ran: "calls" then means that
// libpam fell back to "other", and "skips" that it stayed with sudo's.
const std::string fingers = "auth sufficient pam_fprintd.so\n";
// An auth rule that does not name the fingerprint module but still fills sudo's auth stack, which
// is enough to keep "other" out.
const std::string noFingers = "auth required pam_unix.so\n";

INSTANTIATE_TEST_SUITE_P(
    Layouts, SudoPamOracle,
    testing::Values(
        OracleCase{"DebianCommonAuth",
                   {{"sudo", "#%PAM-1.0\nsession required pam_limits.so\n"
                             "@include @dir/common-auth\n@include @dir/common-account\n"},
                    {"common-auth", "auth\t[success=2 default=ignore]\tpam_fprintd.so max-tries=1\n"
                                    "auth\t[success=1 default=ignore]\tpam_unix.so nullok\n"
                                    "auth\trequisite\t\t\tpam_deny.so\n"
                                    "auth\trequired\t\t\tpam_permit.so\n"},
                    {"common-account", "account required pam_unix.so\n"}},
                   calls},
        OracleCase{"DebianWithoutFingerprints",
                   {{"sudo", "@include @dir/common-auth\n"},
                    {"common-auth", "auth\t[success=1 default=ignore]\tpam_unix.so nullok\n"
                                    "auth\trequisite\t\t\tpam_deny.so\n"}},
                   skips},
        OracleCase{"FedoraSystemAuth",
                   {{"sudo", "auth include @dir/system-auth\naccount include @dir/system-auth\n"},
                    {"system-auth", "auth required pam_env.so\n" + fingers}},
                   calls},
        OracleCase{
            "Substack", {{"sudo", "auth substack @dir/fingers\n"}, {"fingers", fingers}}, calls},
        OracleCase{"NestedIncludes",
                   {{"sudo", "auth include @dir/a\n"}, {"a", "@include @dir/b\n"}, {"b", fingers}},
                   calls},
        OracleCase{"FullModulePath",
                   {{"sudo", "auth sufficient /lib/x86_64-linux-gnu/security/pam_fprintd.so\n"}},
                   calls},
        OracleCase{"LongerModuleNames",
                   {{"sudo", "auth sufficient pam_fprintd.so.old\n"
                             "auth sufficient mypam_fprintd.so\n"
                             "auth sufficient /lib/security/not_pam_fprintd.so\n"}},
                   skips}),
    caseName);

// Keywords count in any case, a leading dash does not hinder the directive, and words after the
// file's name are ignored. The last two rows mark the difference between the forms: "@include"
// brings in the file's rules of whatever type, but an include control keeps only those of its own
// rule's type. So "account include" drops the auth rule in fingers, and "auth include" drops an
// account rule that names the module.
INSTANTIATE_TEST_SUITE_P(
    IncludesAndCase, SudoPamOracle,
    testing::Values(
        OracleCase{"Directive", {{"sudo", "@include @dir/fingers\n"}, {"fingers", fingers}}, calls},
        OracleCase{"DirectiveInCapitals",
                   {{"sudo", "@INCLUDE @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"DirectiveInMixedCase",
                   {{"sudo", "@Include @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{
            "QuietDirective", {{"sudo", "-@include @dir/fingers\n"}, {"fingers", fingers}}, calls},
        OracleCase{"QuietDirectiveInCapitals",
                   {{"sudo", "-@INCLUDE @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"DirectiveWithMoreWords",
                   {{"sudo", "@include @dir/fingers extra\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"ControlInCapitals",
                   {{"sudo", "auth INCLUDE @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"SubstackInMixedCase",
                   {{"sudo", "Auth SubStack @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"AccountIncludeIsNotAuth",
                   {{"sudo", "account include @dir/fingers\n"}, {"fingers", fingers}},
                   skips},
        OracleCase{"AuthIncludeTakesOnlyAuthRules",
                   {{"sudo", "auth include @dir/fingers\n"},
                    {"fingers", "account required pam_fprintd.so\n"}},
                   skips}),
    caseName);

// A NUL ends its line, and what follows up to the line feed is dropped: InsideTheModule leaves
// only "pam_fprint". StartsTheLine leaves nothing, so sudo has no auth rule and "other" stands in.
// The s suffix is needed, because a plain literal would be cut at its first NUL when made into a
// string. A digit from 0 to 7 must not follow \0 directly, or it would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Nul, SudoPamOracle,
    testing::Values(
        OracleCase{"AfterTheModule", {{"sudo", "auth sufficient pam_fprintd.so\0x y\n"s}}, calls},
        OracleCase{"AfterATab", {{"sudo", "auth sufficient pam_fprintd.so\t\0x\n"s}}, calls},
        OracleCase{"InsideTheModule", {{"sudo", "auth sufficient pam_fprint\0d.so\n"s}}, skips},
        OracleCase{"EndsOnlyItsLine",
                   {{"sudo", "auth required pam_unix.so\0\nauth sufficient pam_fprintd.so\n"s}},
                   calls},
        OracleCase{"StartsTheLine",
                   {{"sudo", "\0auth required pam_unix.so\n"s}, {"other", fingers}},
                   calls},
        OracleCase{
            "AfterABackslash", {{"sudo", "auth sufficient \\\0junk\n pam_fprintd.so\n"s}}, calls,
            {skips}},
        OracleCase{"AfterTheIncludedName",
                   {{"sudo", "@include @dir/fingers\0 more\n"s}, {"fingers", fingers}},
                   calls}),
    caseName);

// Rules that libpam cannot use become auth rules that fail: sudo's auth
// stack is then not empty, and "other" does not stand in. A rule of an
// unknown type still includes the file that its include control names.
INSTANTIATE_TEST_SUITE_P(
    IllegalType, SudoPamOracle,
    testing::Values(
        OracleCase{"InSudo", {{"sudo", "authx required pam_unix.so\n"}, {"other", fingers}}, skips},
        OracleCase{"InAnInclude",
                   {{"sudo", "@include @dir/a\n"},
                    {"a", "sessions required pam_limits.so\n"},
                    {"other", fingers}},
                   skips},
        OracleCase{"Quiet", {{"sudo", "-authx required pam_unix.so\n"}, {"other", fingers}}, skips},
        OracleCase{"DashAlone", {{"sudo", "- required pam_unix.so\n"}, {"other", fingers}}, skips},
        OracleCase{"UnknownDirective",
                   {{"sudo", "@includes @dir/fingers\n"}, {"fingers", fingers}, {"other", fingers}},
                   skips},
        OracleCase{"OtherDirective", {{"sudo", "@foo bar\n"}, {"other", fingers}}, skips},
        OracleCase{"NamingTheModule", {{"sudo", "authx sufficient pam_fprintd.so\n"}}, skips},
        OracleCase{"IncludingAFile",
                   {{"sudo", "authx include @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"DashAloneIncludingAFile",
                   {{"sudo", "- substack @dir/fingers\n"}, {"fingers", fingers}},
                   calls},
        OracleCase{"IncludingAFileWithoutAuthRules",
                   {{"sudo", "authx include @dir/a\n"},
                    {"a", "account required pam_unix.so\n"},
                    {"other", fingers}},
                   calls},
        OracleCase{"IncludingAMissingFile",
                   {{"sudo", "authx include @dir/absent\n"}, {"other", fingers}},
                   skips},
        OracleCase{"BeforeTheModule", {{"sudo", "authx required pam_unix.so\n" + fingers}}, calls},
        OracleCase{"InOther", {{"other", "authx required pam_unix.so\n" + fingers}}, calls}),
    caseName);

// The "other" file tells the outcomes apart. An auth rule without a module still fills sudo's auth
// stack, so "other" is not used and the module is skipped; an account rule without one leaves the
// auth stack empty, and "other" is used. In ModuleInTheControlsPlace the module's name is read as
// the control, and in UnclosedBracket the control runs to the end of the line, so neither names a
// module.
INSTANTIATE_TEST_SUITE_P(
    ModulelessRule, SudoPamOracle,
    testing::Values(
        OracleCase{"Auth", {{"sudo", "auth required\n"}, {"other", fingers}}, skips},
        OracleCase{"QuietAuth", {{"sudo", "-auth required\n"}, {"other", fingers}}, skips},
        OracleCase{"TypeAlone", {{"sudo", "auth\n"}, {"other", fingers}}, skips},
        OracleCase{"ModuleInTheControlsPlace",
                   {{"sudo", "auth pam_fprintd.so\n"}, {"other", fingers}},
                   skips},
        OracleCase{"UnclosedBracket", {{"sudo", "auth [success=ok pam_fprintd.so\n"}}, skips},
        OracleCase{"Account", {{"sudo", "account required\n"}, {"other", fingers}}, calls},
        OracleCase{"BeforeTheModule", {{"sudo", "auth required\n" + fingers}}, calls}),
    caseName);

// An include or substack rule whose file is missing fails as a rule; an
// "@include" of a missing file makes its whole file fail, and sudo's or
// other's file failing stops libpam from starting at all. (An "@include" of a
// missing file inside a file that an include or substack rule names leaves
// libpam's run to chance: the module was called in 7 of 40 runs, so no row
// has it.)
INSTANTIATE_TEST_SUITE_P(
    MissingInclude, SudoPamOracle,
    testing::Values(
        OracleCase{
            "AuthInclude", {{"sudo", "auth include @dir/absent\n"}, {"other", fingers}}, skips},
        OracleCase{
            "Substack", {{"sudo", "auth substack @dir/absent\n"}, {"other", fingers}}, skips},
        OracleCase{"AuthIncludeBeforeTheModule",
                   {{"sudo", "auth include @dir/absent\n" + fingers}},
                   calls},
        OracleCase{"AuthIncludeAfterTheModule",
                   {{"sudo", fingers + "auth include absent-tamsel-fixture\n"}},
                   calls},
        OracleCase{"AccountInclude",
                   {{"sudo", "account include @dir/absent\n"}, {"other", fingers}},
                   calls},
        OracleCase{
            "Directive", {{"sudo", "@include @dir/absent\n"}, {"other", fingers}}, failsToStart},
        OracleCase{"DirectiveAfterTheModule",
                   {{"sudo", fingers + "@include absent-tamsel-fixture\n"}},
                   failsToStart},
        OracleCase{"DirectiveFurtherDown",
                   {{"sudo", "@include @dir/a\n" + fingers}, {"a", "@include @dir/absent\n"}},
                   failsToStart},
        OracleCase{"DirectiveInOther",
                   {{"sudo", fingers}, {"other", "@include @dir/absent\n"}},
                   failsToStart},
        OracleCase{"DirectiveWithoutAName", {{"sudo", "@include\n"}, {"other", fingers}}, crashes},
        OracleCase{
            "AuthIncludeWithoutAName", {{"sudo", "auth include\n"}, {"other", fingers}}, crashes},
        OracleCase{"SubstackOfAnUnknownTypeWithoutAName",
                   {{"sudo", "authx substack\n"}, {"other", fingers}},
                   crashes},
        OracleCase{"AccountIncludeWithoutAName",
                   {{"sudo", "account include\n"}, {"other", fingers}},
                   crashes},
        OracleCase{"AccountIncludeWithoutANameUnderAnAuthInclude",
                   {{"sudo", "auth include @dir/a\n"}, {"a", "account include\n" + fingers}},
                   calls}),
    caseName);

// What decides is whether sudo's file, with its includes, yields an auth rule, not whether the
// file exists. A file that can't be read counts as empty and not as missing: "@include" of one
// goes on to "other", where "@include" of an absent file keeps libpam from starting. An empty sudo
// file without "other" still starts and calls nothing, but with neither file libpam does not
// start.
INSTANTIATE_TEST_SUITE_P(
    FallbackToOther, SudoPamOracle,
    testing::Values(
        OracleCase{"NoSudoFile", {{"other", fingers}}, calls},
        OracleCase{"SudoFileWithoutAuthRules",
                   {{"sudo", "session required pam_limits.so\n"}, {"other", fingers}},
                   calls},
        OracleCase{"IncludedFileWithoutAuthRules",
                   {{"sudo", "@include @dir/a\n"},
                    {"a", "account required pam_unix.so\n"},
                    {"other", fingers}},
                   calls},
        OracleCase{"EmptyAuthInclude",
                   {{"sudo", "auth include @dir/a\n"}, {"a", ""}, {"other", fingers}},
                   calls},
        OracleCase{"OtherOnlyStandsIn", {{"sudo", noFingers}, {"other", fingers}}, skips},
        OracleCase{"UnreadableSudoFile", {{"sudo", "", false}, {"other", fingers}}, calls},
        OracleCase{"UnreadableIncludeIsEmpty",
                   {{"sudo", "@include @dir/broken\nauth include @dir/broken\n"},
                    {"broken", "", false},
                    {"other", fingers}},
                   calls},
        OracleCase{"EmptySudoFileWithoutOther", {{"sudo", ""}}, skips},
        OracleCase{"NeitherFile", {}, failsToStart}),
    caseName);

// Only the word in the module's place counts, not the same word in a comment or among the
// arguments. A carriage return does not separate words, so a file with Windows line ends names a
// module "pam_fprintd.so\r", which is a different one.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndLines, SudoPamOracle,
    testing::Values(
        OracleCase{"CommentAfterTheModule",
                   {{"sudo", "auth sufficient pam_fprintd.so # fingerprint first\n"}},
                   calls},
        OracleCase{"OnlyInComments",
                   {{"sudo", "# auth sufficient pam_fprintd.so\n"
                             "  #auth sufficient pam_fprintd.so\n"
                             "auth required pam_unix.so # pam_fprintd.so\n"}},
                   skips},
        OracleCase{
            "OnlyAsAnArgument", {{"sudo", "auth required pam_unix.so pam_fprintd.so\n"}}, skips},
        OracleCase{"CarriageReturnIsPartOfTheName",
                   {{"sudo", "auth sufficient pam_fprintd.so\r\n"}},
                   skips},
        OracleCase{"NoFinalLineFeed", {{"sudo", "auth sufficient pam_fprintd.so"}}, calls}),
    caseName);

// With libpam 1.5.2, blanks may follow the backslash, and comments and empty lines in between are
// passed over. Comments are cut first: in CommentEndsTheLineBeforeABackslash the backslash goes
// with the comment, and the fingerprint rule stays a line of its own instead of becoming arguments
// of pam_unix.so. A file that ends while a line is still continued fails as a whole: fatal for
// sudo, other or a file under "@include", but only one failed rule under "auth include", so the
// rule after it still runs.
INSTANTIATE_TEST_SUITE_P(
    ContinuationLines, SudoPamOracle,
    testing::Values(
        OracleCase{"Continued",
                   {{"sudo", "auth \\\n\tsufficient \\  \n# in between\n\n  pam_fprintd.so\n"}},
                   calls,
                   {skips}},
        OracleCase{"IntoTheArguments",
                   {{"sudo", "auth required pam_unix.so \\\n pam_fprintd.so\n"}},
                   skips},
        OracleCase{"CommentEndsTheLineBeforeABackslash",
                   {{"sudo", "auth required pam_unix.so # note \\\n" + fingers}},
                   calls},
        OracleCase{"NeverEndedInSudo",
                   {{"sudo", fingers + "auth required pam_unix.so \\\n"}, {"other", fingers}},
                   failsToStart},
        OracleCase{"NeverEndedInOther",
                   {{"sudo", fingers}, {"other", "auth required pam_unix.so \\\n"}},
                   failsToStart},
        OracleCase{
            "NeverEndedUnderTheDirective",
            {{"sudo", "@include @dir/a\n" + fingers}, {"a", "auth required pam_unix.so \\\n"}},
            failsToStart},
        OracleCase{"NeverEndedUnderAnAuthInclude",
                   {{"sudo", "auth include @dir/a\n" + fingers}, {"a", "auth required x.so \\\n"}},
                   calls}),
    caseName);

// A control that libpam does not understand does not remove its rule: with "requred" or
// "succes=ok" the module is still called, and being called is what counts here. In a bracketed
// control, blanks belong to the control and \] does not close it, so the module is the first word
// after the real closing bracket.
INSTANTIATE_TEST_SUITE_P(
    RuleForms, SudoPamOracle,
    testing::Values(
        OracleCase{"BracketedControlWithSpaces",
                   {{"sudo", "auth [success=end default=ignore] pam_fprintd.so max-tries=1\n"}},
                   calls},
        OracleCase{"EscapedBracketInsideTheControl",
                   {{"sudo", "auth [default=ignore \\] x=y] pam_fprintd.so\n"}},
                   calls},
        OracleCase{
            "UnknownValueInTheBracket", {{"sudo", "auth [succes=ok] pam_fprintd.so\n"}}, calls},
        OracleCase{"MisspelledControl", {{"sudo", "auth requred pam_fprintd.so\n"}}, calls},
        OracleCase{"QuietRule", {{"sudo", "-auth sufficient pam_fprintd.so\n"}}, calls},
        OracleCase{"TypeInCapitals", {{"sudo", "AUTH Sufficient pam_fprintd.so\n"}}, calls},
        OracleCase{"OnlyInAccount", {{"sudo", "account required pam_fprintd.so\n"}}, skips}),
    caseName);

// libpam follows includes without remembering them: round a loop until it
// can open no more files, and the file it can't open fails as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Walks, SudoPamOracle,
    testing::Values(
        OracleCase{"DirectiveLoop",
                   {{"sudo", "@include @dir/a\n"},
                    {"a", "@include @dir/b\n"},
                    {"b", "@include @dir/a\n" + fingers}},
                   failsToStart},
        OracleCase{"DirectiveLoopAfterTheModule",
                   {{"sudo", fingers + "@include @dir/sudo\n"}},
                   failsToStart},
        OracleCase{"DirectiveLoopUnderAnAuthInclude",
                   {{"sudo", "auth include @dir/a\n" + fingers}, {"a", "@include @dir/a\n"}},
                   calls,
                   {calls, skips}},
        OracleCase{"AuthIncludeLoop",
                   {{"sudo", "auth include @dir/a\n" + fingers}, {"a", "auth include @dir/a\n"}},
                   calls},
        OracleCase{"AuthIncludeLoopAlone",
                   {{"sudo", "auth include @dir/sudo\n"}, {"other", fingers}},
                   skips},
        OracleCase{"SubstackLoop",
                   {{"sudo", fingers + "auth substack @dir/a\n"}, {"a", "auth substack @dir/a\n"}},
                   calls},
        OracleCase{"MixedLoop",
                   {{"sudo", "@include @dir/a\n"},
                    {"a", "@include @dir/b\n"},
                    {"b", "@include @dir/a\nauth include @dir/sudo\n" + fingers}},
                   failsToStart},
        OracleCase{"SameFileTwice",
                   {{"sudo", "auth include @dir/common-auth\n@include @dir/common-auth\n"},
                    {"common-auth", fingers}},
                   calls}),
    caseName);

} // namespace
