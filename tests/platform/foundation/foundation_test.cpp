/*
 * Checks the foundation layer from raw bytes up to the text a user sees: decoding, trimming, file
 * reading, erasing secrets, settings, language choice and the lookup of localized strings.
 * Table-driven suites keep each input beside its expected result in a case struct. Tests that need
 * files write them into a TempDir, and those that depend on variables hold them in
 * ScopedEnvironment objects. The environment and the working directory belong to the whole
 * process, so these tests must not run on parallel threads. The bundle tests build on the language
 * order checked before them: the variables pick the language, the language picks the folder, and
 * the folder's table gives the text.
 */
#include "platform/foundation/bundle/bundle.h"
#include "platform/foundation/bundle/localized_string.h"
#include "platform/foundation/files/file_text.h"
#include "platform/foundation/settings/environment.h"
#include "platform/foundation/settings/locale.h"
#include "platform/foundation/settings/user_defaults.h"
#include "platform/foundation/text/secret.h"
#include "platform/foundation/text/text.h"
#include "platform/foundation/text/unicode.h"
#include "platform/run/standard_output.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>

using namespace platform;

namespace {

// --- UTF-8 -----------------------------------------------------------------

struct DecodeCase {
    // Becomes part of the GoogleTest test name through the generator at the end of the
    // instantiation, so it must be unique within its suite and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string rather than a C string, so that a case can carry a NUL byte with an explicit
    // length.
    std::string bytes;
    // Equal to bytes exactly when the input is well formed. The test derives the expected validity
    // from that, so a case needs no separate flag.
    std::string decoded;
};

class LossyDecoding : public testing::TestWithParam<DecodeCase> {};

// Ties the two functions together: text is valid exactly when lossy decoding leaves it unchanged.
TEST_P(LossyDecoding, ReplacesEachIllFormedSequence) {
    EXPECT_EQ(decodeUtf8Lossy(GetParam().bytes), GetParam().decoded);
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().bytes == GetParam().decoded);
}

// The bytes EF BF BD. It is a std::string so that the cases can join it to literals with +.
const std::string fffd = "\uFFFD";

// A cut-off but so far correct sequence becomes one replacement: E2 82 before z gives one, and z
// survives. Where the second byte can't follow the lead, each byte is replaced by itself: ED A0 80
// would be a surrogate, A0 is not allowed after ED, and so three replacements come out.
INSTANTIATE_TEST_SUITE_P(
    Utf8, LossyDecoding,
    testing::Values(DecodeCase{"ascii", "Password:", "Password:"},
                    DecodeCase{"twoToFourBytes", "\u00e9\u20ac\U0001F600",
                               "\u00e9\u20ac\U0001F600"},
                    DecodeCase{"loneContinuation", "a\x80z", "a" + fffd + "z"},
                    DecodeCase{"truncatedSequence", "a\xE2\x82", "a" + fffd},
                    DecodeCase{"truncatedThenAscii", "\xE2\x82z", fffd + "z"},
                    DecodeCase{"overlong", "\xC0\xAF", fffd + fffd},
                    DecodeCase{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                    DecodeCase{"pastMaximum", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                    DecodeCase{"invalidLead", "\xFF", fffd},
                    DecodeCase{"embeddedNul", std::string("a\0b", 3), std::string("a\0b", 3)},
                    DecodeCase{"truncatedFourBytesThenAscii", "\xF0\x9F\x98z", fffd + "z"},
                    DecodeCase{"overlongThreeBytes", "\xE0\x80\xAF", fffd + fffd + fffd},
                    DecodeCase{"surrogatePairEncodedByHalves", "\xED\xA0\xBD\xED\xB8\x80",
                               fffd + fffd + fffd + fffd + fffd + fffd},
                    DecodeCase{"leadPastF4", "\xF5\x80", fffd + fffd},
                    DecodeCase{"noncharactersAreText", "\uFFFE\uFFFF\uFDD0\U0010FFFF",
                               "\uFFFE\uFFFF\uFDD0\U0010FFFF"},
                    DecodeCase{"byteOrderMarkIsText", "\uFEFFx", "\uFEFFx"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- UTF-16 --------------------------------------------------------------------

struct Utf16Case {
    const char* name;
    std::u16string units;
    // No value means the whole text is refused. That differs from the empty string, which is the
    // correct result for empty input.
    std::optional<std::string> utf8;
};

class Utf16ToUtf8 : public testing::TestWithParam<Utf16Case> {};

// Unlike the lossy UTF-8 decoder, this conversion puts no replacement character in: one bad unit
// costs the whole result.
TEST_P(Utf16ToUtf8, GivesNothingForAnUnpairedSurrogate) {
    EXPECT_EQ(utf8FromUtf16(GetParam().units), GetParam().utf8);
}

// Some literals are split because a hex escape takes every hex digit that follows: written
// together, \xD83D and a would be read as one escape that is too large. The reversed pair holds
// both halves of U+1F600 and still fails, since the high unit must come first.
INSTANTIATE_TEST_SUITE_P(Utf16, Utf16ToUtf8,
                         testing::Values(Utf16Case{"pair", u"a\U0001F600", "a\U0001F600"},
                                         Utf16Case{"noncharacterAndMark", u"\uFEFF\uFFFE",
                                                   "\uFEFF\uFFFE"},
                                         Utf16Case{"empty", u"", ""},
                                         Utf16Case{"highAtTheEnd", u"a\xD83D", std::nullopt},
                                         Utf16Case{"highBeforeAnother",
                                                   u"\xD83D"
                                                   u"a",
                                                   std::nullopt},
                                         Utf16Case{"loneLow",
                                                   u"a\xDE00"
                                                   u"b",
                                                   std::nullopt},
                                         Utf16Case{"pairReversed", u"\xDE00\xD83D", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Trimming, case, lines ---------------------------------------------------

struct TrimCase {
    const char* name;
    std::string text;
    std::string trimmed;
};

class InlineWhitespace : public testing::TestWithParam<TrimCase> {};

// Only the ends are trimmed; blanks between other characters stay.
TEST_P(InlineWhitespace, TrimsTabAndSpaceSeparatorsOnly) {
    EXPECT_EQ(trimmingInlineWhitespace(GetParam().text), GetParam().trimmed);
}

// The blanks are the tab and Unicode's category Zs. U+2029 and U+200B belong to other categories
// and stay. So does the byte order mark, and as it is not a blank it ends the trimming: the space
// behind it is kept while the one at the end goes.
INSTANTIATE_TEST_SUITE_P(
    Text, InlineWhitespace,
    testing::Values(TrimCase{"nothingToTrim", "a b", "a b"},
                    TrimCase{"spacesAndTabs", " \t a b\t ", "a b"},
                    TrimCase{"allSpaceSeparators",
                             "\u00a0\u1680\u2000\u2005\u200a\u202f\u205f\u3000x\u3000", "x"},
                    TrimCase{"lineBreaksStay", "\nx\r", "\nx\r"},
                    TrimCase{"paragraphSeparatorStays", "\u2029x", "\u2029x"},
                    TrimCase{"zeroWidthSpaceIsNotZs", "\u200bx", "\u200bx"},
                    TrimCase{"onlyBlanks", " \t\u00a0", ""},
                    TrimCase{"byteOrderMarkIsNoBlank", "\uFEFF x ", "\uFEFF x"},
                    TrimCase{"astralCharactersStayWhole", "\u3000\U0001F600\U0001F600 ",
                             "\U0001F600\U0001F600"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lowercasing, IsUnicodeAndIgnoresTheLocale) {
    const ScopedEnvironment turkish("LC_ALL", "tr_TR.UTF-8");
    EXPECT_EQ(lowercased("PASSWORD \u00c9\u0394 I"), "password \u00e9\u03b4 i");
    EXPECT_EQ(lowercased("\uFEFFPASSWORD \U00010400"), "\uFEFFpassword \U00010428");
}

TEST(Lines, SplitAtEveryLineBreakAndDropEmptyOnes) {
    const std::vector<std::string> expected{"a", "b", "c", "d", "e", "f", "g"};
    // A break pair such as CR LF may count as one break or two, since the empty line between them
    // would be dropped anyway. The escape \x0c can stand directly before g because g is no hex
    // digit; a letter from a to f there would be swallowed by the escape.
    EXPECT_EQ(nonEmptyLines("a\r\nb\n\nc\rd\u0085e\u2028f\u2029\x0b\x0cg\n"), expected);
    // Text made of breaks alone gives an empty list, not a list with one empty line.
    EXPECT_TRUE(nonEmptyLines("\n\r\n").empty());
    const std::vector<std::string> whole{"\uFEFFa", "\U0001F600b"};
    EXPECT_EQ(nonEmptyLines("\uFEFFa\u2028\U0001F600b"), whole);
}

// --- Files -------------------------------------------------------------------

TEST(FileAsText, FailsOnAbsenceDirectoriesAndIllFormedBytes) {
    const TempDir dir;
    EXPECT_EQ(contentsOfFileAsText(dir.write("ok", "caf\u00e9\n").string()), "caf\u00e9\n");
    // An empty file is a success with empty text, so callers can tell it from a file that could
    // not be read.
    EXPECT_EQ(contentsOfFileAsText(dir.write("empty", "").string()), "");
    EXPECT_FALSE(contentsOfFileAsText((dir.path() / "absent").string()));
    EXPECT_FALSE(contentsOfFileAsText(dir.path().string()));
    // E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the text reader refuses
    // the file. The next check shows that contentsOfFile hands over the same bytes unjudged.
    EXPECT_FALSE(contentsOfFileAsText(dir.write("latin1", "caf\xe9").string()));
    EXPECT_EQ(contentsOfFile(dir.write("bytes", "caf\xe9").string()), "caf\xe9");
}

TEST(FileAsText, AFifoInTheFilesPlaceDoesNotBlock) {
    const TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A
    // regression would therefore show as a test that hangs, not as a failed check.
    EXPECT_FALSE(contentsOfFileAsText(fifo));
}

// --- Secrets -------------------------------------------------------------------

TEST(EraseSecret, OverwritesTheBytesWhereTheyLie) {
    // The short length normally fits inside the string object, the long one needs the heap, so
    // both places where a string keeps its bytes are covered.
    for (const std::size_t length : {std::size_t{5}, std::size_t{100}}) {
        std::string secret(length, 's');
        // Taken before the erasure, because afterwards the string is empty and only this pointer
        // and the old length still say where the secret lay.
        const char* bytes = secret.data();
        eraseSecret(secret);
        EXPECT_TRUE(secret.empty());
        // clear() keeps the buffer (inline or on the heap), so it can be read back.
        EXPECT_EQ(std::string(bytes, length), std::string(length, '\0'));
    }
}

// --- Environment ---------------------------------------------------------------

TEST(Environment, GivesTheValueAsReceivedOrNothing) {
    const ScopedEnvironment set("TAMSEL_TEST_VALUE", " a\tb\n");
    const ScopedEnvironment empty("TAMSEL_TEST_EMPTY", "");
    const ScopedEnvironment bad("TAMSEL_TEST_BAD", "x\xff");
    // A null value stands for a variable that is not set, as opposed to the empty string above,
    // which is set and must come back as an empty value.
    const ScopedEnvironment unset("TAMSEL_TEST_UNSET", nullptr);
    EXPECT_EQ(environmentValue("TAMSEL_TEST_VALUE"), " a\tb\n");
    EXPECT_EQ(environmentValue("TAMSEL_TEST_EMPTY"), "");
    // The byte FF can't occur in UTF-8, so it comes back as the replacement character instead of
    // making the variable look absent.
    EXPECT_EQ(environmentValue("TAMSEL_TEST_BAD"), "x\uFFFD");
    EXPECT_FALSE(environmentValue("TAMSEL_TEST_UNSET"));
    // Names are case-sensitive: the variable in capitals is set, this one is not.
    EXPECT_FALSE(environmentValue("tamsel_test_value"));
}

// --- User defaults -------------------------------------------------------------

struct DefaultsCase {
    const char* name;
    std::string file;
    // No value covers an absent key, a key in another group, a list and an unreadable file alike;
    // the caller can't tell these apart.
    std::optional<std::string> value;
};

class UserDefaultsFile : public testing::TestWithParam<DefaultsCase> {};

TEST_P(UserDefaultsFile, GivesOneTextOrNothing) {
    const TempDir dir;
    const auto path = dir.write("Tamsel/Tamsel.conf", GetParam().file);
    EXPECT_EQ(UserDefaults(path.string()).stringForKey("appLanguage"), GetParam().value);
}

// A plain key is looked up in the group [General], so the same key under [Window] is not found. An
// unquoted comma makes the value a list, which is no single text and gives nothing. The binary
// case passes its length because its first byte is NUL, and without the length the string would be
// empty.
INSTANTIATE_TEST_SUITE_P(
    Settings, UserDefaultsFile,
    testing::Values(DefaultsCase{"plain", "[General]\nappLanguage=nl\n", "nl"},
                    DefaultsCase{"quoted", "[General]\nappLanguage=\"en\"\n", "en"},
                    DefaultsCase{"withOtherKeys", "[General]\na=1\nappLanguage=system\nb=2\n",
                                 "system"},
                    DefaultsCase{"absentKey", "[General]\nother=nl\n", std::nullopt},
                    DefaultsCase{"otherGroup", "[Window]\nappLanguage=nl\n", std::nullopt},
                    DefaultsCase{"list", "[General]\nappLanguage=en, nl\n", std::nullopt},
                    DefaultsCase{"empty", "", std::nullopt},
                    DefaultsCase{"binary", std::string("\x00\xff\xfe[\x01=", 6), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDefaults, StandardFileFollowsXdgConfigHomeAndIsReadAfresh) {
    const TempDir dir;
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.path().c_str());
    // The file does not exist yet. This first miss must not be remembered, or the next lookup
    // would not see the file written in between.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().stringForKey("appLanguage"));
    dir.write("Tamsel/Tamsel.conf", "[General]\nappLanguage=nl\n");
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("appLanguage"), "nl");
    // The codes nl and en are equally long, so the rewritten file has the same size as before and
    // only its time can show the change. That is why the time is moved by hand below: two quick
    // writes could carry the same stamp.
    const auto file = dir.write("Tamsel/Tamsel.conf", "[General]\nappLanguage=en\n");
    // An edit a moment later: the reader notices a change by time or size.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) +
                                               std::chrono::seconds(1));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("appLanguage"), "en");
}

TEST(UserDefaults, ReadingCreatesNothing) {
    const TempDir dir;
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir.path().c_str());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().stringForKey("appLanguage"));
    // Neither the file nor its Tamsel folder may appear, so looking up a setting leaves no trace
    // in the user's configuration.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Only a regular file is read; a FIFO would otherwise block the read forever.
TEST(UserDefaults, SomethingElseInTheFilesPlaceGivesNothingAtOnce) {
    const TempDir dir;
    const auto fifo = dir.path() / "fifo.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "directory.conf");
    // Opening /dev/zero succeeds at once but reading it never reaches an end, so guarding only
    // against an open that blocks would not be enough.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "device.conf");
    for (const char* name : {"fifo.conf", "directory.conf", "device.conf"}) {
        EXPECT_FALSE(UserDefaults((dir.path() / name).string()).stringForKey("appLanguage"))
            << name;
    }
}

// The XDG base directory rules call a relative path invalid and have it ignored. The default,
// .config below HOME, then applies, and that is where this test puts the file.
TEST(UserDefaults, RelativeXdgConfigHomeFallsBackToHome) {
    const TempDir dir;
    const ScopedEnvironment home("HOME", dir.path().c_str());
    const ScopedEnvironment config("XDG_CONFIG_HOME", "relative");
    dir.write(".config/Tamsel/Tamsel.conf", "[General]\nappLanguage=nl\n");
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("appLanguage"), "nl");
}

// --- Locales and the user's languages --------------------------------------

struct LanguagesCase {
    const char* name;
    // In this and the next three fields null leaves the variable unset, while an empty string sets
    // it to nothing; the cases use both.
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    // Language codes without region or encoding, the most wanted first.
    std::vector<std::string> expected;
};

class UserLanguages : public testing::TestWithParam<LanguagesCase> {};

// All four variables are controlled in every case, so the settings of the machine that runs the
// tests can't leak in.
TEST_P(UserLanguages, FollowTheCLibrarysOrder) {
    const auto& c = GetParam();
    const ScopedEnvironment language("LANGUAGE", c.language);
    const ScopedEnvironment all("LC_ALL", c.lcAll);
    const ScopedEnvironment messages("LC_MESSAGES", c.lcMessages);
    const ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(preferredLanguages(), c.expected);
}

// The first non-empty one of LC_ALL, LC_MESSAGES and LANG gives the locale, and its language comes
// after those of LANGUAGE: fy:nl_BE with en_GB.UTF-8 gives fy, nl, en. In emptyLcAllCountsAsUnset
// the empty LC_ALL is passed over, LANG says C, and so the list in LANGUAGE is not read. C.UTF-8
// does let the list be read but adds no language of its own.
INSTANTIATE_TEST_SUITE_P(
    Environment, UserLanguages,
    testing::Values(
        LanguagesCase{"nothingSet", nullptr, nullptr, nullptr, nullptr, {}},
        LanguagesCase{"langOnly", nullptr, nullptr, nullptr, "nl_NL.UTF-8", {"nl"}},
        LanguagesCase{"lcAllBeatsLang", nullptr, "de_DE.UTF-8", nullptr, "nl_NL.UTF-8", {"de"}},
        LanguagesCase{"lcMessagesBeatsLang", nullptr, nullptr, "fr_FR", "nl_NL", {"fr"}},
        LanguagesCase{
            "languageListFirst", "fy:nl_BE", nullptr, nullptr, "en_GB.UTF-8", {"fy", "nl", "en"}},
        LanguagesCase{"cLocaleNamesNoLanguage", "", "C.UTF-8", nullptr, nullptr, {}},
        LanguagesCase{"modifier", nullptr, nullptr, nullptr, "nl_NL@euro", {"nl"}},
        // LANGUAGE is read only outside the C locale, as glibc's gettext does.
        LanguagesCase{"languageIgnoredWhenNothingSet", "nl", nullptr, nullptr, nullptr, {}},
        LanguagesCase{"languageIgnoredUnderC", "nl:de", nullptr, nullptr, "C", {}},
        LanguagesCase{"languageIgnoredUnderPosix", "nl", "POSIX", nullptr, "de_DE.UTF-8", {}},
        LanguagesCase{"languageIgnoredUnderCMessages", "nl", nullptr, "C", "de_DE.UTF-8", {}},
        LanguagesCase{"emptyLcAllCountsAsUnset", "nl", "", nullptr, "C", {}},
        LanguagesCase{"languageReadUnderCUtf8", "nl", nullptr, nullptr, "C.UTF-8", {"nl"}},
        LanguagesCase{
            "languageReadUnderAnyOther", "fy:nl", nullptr, "de_DE.UTF-8", "C", {"fy", "nl", "de"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Locale, IdentifierReadsBackAndTheCurrentOneFollowsChanges) {
    EXPECT_EQ(Locale::localeWithLocaleIdentifier("nl").localeIdentifier(), "nl");
    // Both would outrank LANG, so they have to be unset for the changes below to count.
    const ScopedEnvironment all("LC_ALL", nullptr);
    const ScopedEnvironment messages("LC_MESSAGES", nullptr);
    // Made before LANG is set: the object must read the environment when it is asked, not when it
    // is created. Unlike the preferred languages, its identifier keeps the region and drops only
    // the encoding.
    const Locale current = Locale::autoupdatingCurrentLocale();
    const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
    EXPECT_EQ(current.localeIdentifier(), "nl_NL");
    const ScopedEnvironment english("LANG", "en_US.UTF-8");
    EXPECT_EQ(current.localeIdentifier(), "en_US");
}

// --- Bundles and the lookup ------------------------------------------------------

class BundleLookup : public testing::Test {
  protected:
    // The English text differs from the key on purpose. A result then tells its source:
    // "Annuleren" is the Dutch table, "Cancel (en)" the English one, and plain "Cancel" means that
    // no table gave an entry.
    void SetUp() override {
        dir.write("en.lproj/Localizable.strings", "\"Cancel\" = \"Cancel (en)\";");
        dir.write("nl.lproj/Localizable.strings", "\"Cancel\" = \"Annuleren\";");
    }
    // Passes the key as the default text too, so a failed lookup shows the key. The locale is
    // fixed to Dutch, yet with a German LANG the English text is expected: the environment and the
    // folders present choose the table, not this argument.
    std::string lookUp(const Bundle& bundle, const std::string& key) const {
        return localizedString(key, key, bundle, Locale::localeWithLocaleIdentifier("nl"));
    }
    // Opens the folder again on each call. The result is dereferenced unchecked, which relies on
    // dir still being there.
    Bundle bundle() const { return *Bundle::initWithPath(dir.path().string()); }

    TempDir dir;
    // This and the two members below unset all that outranks LANG, so each test chooses the
    // language by setting LANG alone.
    ScopedEnvironment language{"LANGUAGE", nullptr};
    ScopedEnvironment all{"LC_ALL", nullptr};
    ScopedEnvironment messages{"LC_MESSAGES", nullptr};
};

TEST_F(BundleLookup, OpensOnlyDirectoriesAndFindsLanguageFolders) {
    EXPECT_FALSE(Bundle::initWithPath((dir.path() / "absent").string()));
    EXPECT_FALSE(Bundle::initWithPath((dir.path() / "en.lproj/Localizable.strings").string()));
    EXPECT_EQ(bundle().pathForResource("nl", "lproj"), (dir.path() / "nl.lproj").string());
    EXPECT_FALSE(bundle().pathForResource("de", "lproj"));
    // This path leads out of the folder and back to the real nl.lproj, so plain joining of the
    // parts would find it. The name must be refused although the target exists.
    EXPECT_FALSE(bundle().pathForResource("../" + dir.path().filename().string() + "/nl", "lproj"));
}

TEST_F(BundleLookup, MainBundlePicksTheUsersLanguageThenEnglish) {
    {
        const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
        EXPECT_EQ(lookUp(bundle(), "Cancel"), "Annuleren");
    }
    {
        // There is no de.lproj, so English steps in.
        const ScopedEnvironment german("LANG", "de_DE.UTF-8");
        EXPECT_EQ(lookUp(bundle(), "Cancel"), "Cancel (en)");
    }
    // LANG must name a locale other than C here, or the list in LANGUAGE would be ignored. German
    // has no folder, so the next entry, Dutch, wins over the locale's own English.
    const ScopedEnvironment english("LANG", "en_US.UTF-8");
    const ScopedEnvironment list("LANGUAGE", "de:nl");
    EXPECT_EQ(lookUp(bundle(), "Cancel"), "Annuleren");
}

// Here the bundle is itself a language folder, with the table directly inside it. The English LANG
// must make no difference.
TEST_F(BundleLookup, LanguageFolderBundleUsesItsOwnTable) {
    const auto dutch = Bundle::initWithPath((dir.path() / "nl.lproj").string());
    ASSERT_TRUE(dutch);
    const ScopedEnvironment english("LANG", "en_US.UTF-8");
    EXPECT_EQ(lookUp(*dutch, "Cancel"), "Annuleren");
}

TEST_F(BundleLookup, FallsBackToTheKey) {
    const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
    EXPECT_EQ(lookUp(bundle(), "Missing key"), "Missing key");
    // The lookup before this one read the sound table, so the edit must be noticed. A broken Dutch
    // table leads to the key and not to the English table, which would show "Cancel (en)".
    dir.write("nl.lproj/Localizable.strings", "\"Cancel\" = \"Annuleren\""); // no semicolon
    EXPECT_EQ(lookUp(bundle(), "Cancel"), "Cancel");
    // The folder nl.lproj remains, so Dutch is still the chosen language even though its table is
    // gone.
    std::filesystem::remove(dir.path() / "nl.lproj/Localizable.strings");
    EXPECT_EQ(lookUp(bundle(), "Cancel"), "Cancel");
    const TempDir emptyDir;
    EXPECT_EQ(lookUp(*Bundle::initWithPath(emptyDir.path().string()), "Cancel"), "Cancel");
}

struct TableFileCase {
    const char* name;
    std::string (*bytes)(); // made only when the case runs: some are megabytes
    std::string cancel;     // what "Cancel" shows as
};

// BundleLookup already derives from testing::Test. WithParamInterface adds the parameter alone,
// where TestWithParam would bring in a second Test base.
class TableFile : public BundleLookup, public testing::WithParamInterface<TableFileCase> {};

// A generous bound: it only tells a slow read from one that never ends.
TEST_P(TableFile, BrokenShowsTheEnglishKeyAndHugeIsReadWhole) {
    const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
    dir.write("nl.lproj/Localizable.strings", GetParam().bytes());
    // Started after the table is made and written, so that only the lookup is timed.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lookUp(bundle(), "Cancel"), GetParam().cancel);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

const std::string dutchCancel = "\"Cancel\" = \"Annuleren\";\n";

// Works for ASCII only, where the high byte of each unit is zero: C becomes 43 00. It adds no byte
// order mark, so a case can leave it out or put it in front.
std::string asciiAsUtf16LittleEndian(std::string_view text) {
    std::string bytes;
    for (const char c : text) {
        bytes += {c, '\0'};
    }
    return bytes;
}

// Eight megabytes of entries before the one looked up.
std::string hugeTableEndingWith(const std::string& last) {
    std::string table;
    // Each entry holds a \U2014 escape, so the parser has to decode something every time and can't
    // just skip ahead. The size is checked before an entry is added, so the filler passes the
    // limit by less than one entry.
    for (int i = 0; table.size() < (8 << 20); ++i) {
        table += "/* filler */ \"Key " + std::to_string(i) + "\" = \"Value\\U2014" +
                 std::to_string(i) + "\";\n";
    }
    return table + last;
}

// Cutting the entry at 16 characters leaves "Cancel" = "Annu, and the key must show rather than
// this half word. Without the byte order mark the UTF-16 bytes count as broken; with FF FE in
// front the same bytes are read. In the last case the fault comes after eight megabytes of sound
// entries and still voids the table.
INSTANTIATE_TEST_SUITE_P(
    BadInput, TableFile,
    testing::Values(
        TableFileCase{"truncatedInTheValue", [] { return dutchCancel.substr(0, 16); }, "Cancel"},
        TableFileCase{"binary",
                      [] {
                          std::string bytes;
                          // As 37 is odd, its multiples run through all 256 byte values before
                          // they repeat, so 1024 steps give each value four times, the same on
                          // every run.
                          for (int i = 0; i < 1024; ++i) {
                              bytes += static_cast<char>(i * 37);
                          }
                          return bytes;
                      },
                      "Cancel"},
        TableFileCase{"utf16WithoutByteOrderMark",
                      [] { return asciiAsUtf16LittleEndian(dutchCancel); }, "Cancel"},
        TableFileCase{"utf16WithByteOrderMark",
                      [] { return "\xFF\xFE" + asciiAsUtf16LittleEndian(dutchCancel); },
                      "Annuleren"},
        TableFileCase{"huge", [] { return hugeTableEndingWith(dutchCancel); }, "Annuleren"},
        TableFileCase{"hugeBrokenInItsLastEntry",
                      [] { return hugeTableEndingWith(dutchCancel.substr(0, 20)); }, "Cancel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainBundle, IsBesideTheExecutableWhateverTheWorkingDirectory) {
    const auto before = std::filesystem::current_path();
    // Taken before the working directory and HOME change, as the reference for the second call.
    const std::string expected = Bundle::mainBundle().bundlePath();
    std::filesystem::current_path("/");
    const ScopedEnvironment home("HOME", "/nonexistent");
    EXPECT_EQ(Bundle::mainBundle().bundlePath(), expected);
    // Put back before the checks below, since later tests in this process share the working
    // directory.
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_directory(expected + "/en.lproj"));
    EXPECT_TRUE(std::filesystem::is_directory(expected + "/nl.lproj"));
}

} // namespace
