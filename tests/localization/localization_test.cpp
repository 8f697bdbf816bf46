/*
 * Checks how a settings file and the user's locale decide the program's language, and how texts
 * and password messages follow that choice. The Settings fixture points XDG_CONFIG_HOME at a
 * temporary directory, fixes the locale variables and writes Tamsel/Tamsel.conf there; the tests
 * then look up the language, a text, a bundle or a message and expect the file as it stands at
 * that moment. Parameter tables hold accepted and rejected values, oversized files and the
 * operations with their messages in both languages. The closing tests cover values and
 * environments that name no operation.
 */
#include "localization/app_language.h"
#include "platform/foundation/bundle/localized_string.h"
#include "temp_dir.h"
#include "wording/prompt_action.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Each test gets its own settings file and a neutral user locale.
class Settings : public testing::Test {
  protected:
    // The settings reader notices a new file by its time or size; each write
    // gets a later time, as a real edit a moment later would.
    void setAppLanguage(const std::string& line) { writeSettings("[General]\n" + line + "\n"); }
    void writeSettings(std::string_view bytes) {
        const auto file = dir.write("Tamsel/Tamsel.conf", bytes);
        // Stamping has to follow the write, which would itself reset the time. The first write of
        // a test is dated one second ahead of the clock and the second two seconds, so two quick
        // writes still differ.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(++writes));
    }

    // Must stay ahead of config: members are initialised in declaration order, and the initialiser
    // of config calls dir.path().
    TempDir dir;
    int writes = 0;
    ScopedEnvironment config{"XDG_CONFIG_HOME", dir.path().c_str()};
    // LANGUAGE, LC_ALL and LC_MESSAGES outrank LANG in the usual locale lookup, so a value left
    // over from the developer's shell would override the LANG that a test sets.
    ScopedEnvironment language{"LANGUAGE", nullptr};
    ScopedEnvironment all{"LC_ALL", nullptr};
    ScopedEnvironment messages{"LC_MESSAGES", nullptr};
    ScopedEnvironment lang{"LANG", "en_US.UTF-8"};
};

// --- The language choice -----------------------------------------------------------

struct LanguageCase {
    // Ends the test's name, so it must be unique in its table and use just letters, digits and
    // underscores.
    const char* name;
    const char* line; // nullptr: no settings file at all
    AppLanguage expected;
};

class AppLanguageChoice : public Settings, public testing::WithParamInterface<LanguageCase> {};

TEST_P(AppLanguageChoice, MatchesTheRawStringsExactly) {
    // A null line must not reach setAppLanguage, because a std::string cannot be built from a null
    // pointer. Skipping the write leaves the directory without a settings file.
    if (GetParam().line != nullptr) {
        setAppLanguage(GetParam().line);
    }
    EXPECT_EQ(currentAppLanguage(), GetParam().expected);
}

// Only the exact texts en and nl select a language here; another case, a region, a blank kept by
// quotes or a comma-separated list gives system. The raw string literal passes its backslashes on
// unchanged, so the settings reader is the one to interpret them.
INSTANTIATE_TEST_SUITE_P(
    Preference, AppLanguageChoice,
    testing::Values(LanguageCase{"noFile", nullptr, AppLanguage::system},
                    LanguageCase{"noValue", "other=1", AppLanguage::system},
                    LanguageCase{"system", "appLanguage=system", AppLanguage::system},
                    LanguageCase{"english", "appLanguage=en", AppLanguage::en},
                    LanguageCase{"dutch", "appLanguage=nl", AppLanguage::nl},
                    LanguageCase{"upperCase", "appLanguage=EN", AppLanguage::system},
                    LanguageCase{"regionWithDash", "appLanguage=en-US", AppLanguage::system},
                    LanguageCase{"regionWithUnderscore", "appLanguage=nl_NL", AppLanguage::system},
                    LanguageCase{"leadingBlank", "appLanguage=\" nl\"", AppLanguage::system},
                    LanguageCase{"trailingBlank", "appLanguage=\"nl \"", AppLanguage::system},
                    LanguageCase{"spelledOut", "appLanguage=Dutch", AppLanguage::system},
                    LanguageCase{"empty", "appLanguage=", AppLanguage::system},
                    LanguageCase{"list", "appLanguage=nl, en", AppLanguage::system},
                    // A list of the one text "nl", and bytes: neither is a text.
                    LanguageCase{"oneElementList",
                                 R"x(appLanguage=@Variant(\0\0\0\v\0\0\0\x1\0\0\0\x4\0n\0l))x",
                                 AppLanguage::system},
                    LanguageCase{"byteArray", "appLanguage=@ByteArray(nl)", AppLanguage::system}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole settings files that no user means: the choice falls back, or, for a
// sound file that is merely huge, is still found; in bounded time either way.
struct SettingsFileCase {
    const char* name;
    std::string (*bytes)(); // made only when the case runs: some are megabytes
    AppLanguage expected;
};

class SettingsFile : public Settings, public testing::WithParamInterface<SettingsFileCase> {};

TEST_P(SettingsFile, GivesTheChoiceOrSystemWithoutHanging) {
    writeSettings(GetParam().bytes());
    // The clock starts after the bytes are made and written, so the limit covers the lookup alone.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(currentAppLanguage(), GetParam().expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Bytes of every value, in a scrambled order, repeated to the size.
std::string junk(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // 131 is odd, so i * 131 runs through all 256 byte values in each block of 256, and i >> 8
        // shifts the sequence by one per block. Index 1 gives 131, index 2 gives 262 & 0xFF = 6,
        // and index 256 gives 1 where index 0 gave 0.
        bytes[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
    }
    return bytes;
}

// Four megabytes of other keys on either side of the line.
std::string manyKeysAround(const std::string& line) {
    std::string keys;
    // Stops after the first whole entry that brings the text to 4,194,304 bytes, so no line is
    // cut. The same keys stand before and after the wanted line, so each of them occurs twice in
    // the file.
    for (int i = 0; keys.size() < (4 << 20); ++i) {
        keys += "recent" + std::to_string(i) + "=/Applications/App " + std::to_string(i) + ".app\n";
    }
    return "[General]\n" + keys + line + "\n" + keys;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, SettingsFile,
    testing::Values(SettingsFileCase{"binary", [] { return junk(64 << 10); }, AppLanguage::system},
                    SettingsFileCase{"fiftyMegabytesOfJunk", [] { return junk(50 << 20); },
                                     AppLanguage::system},
                    SettingsFileCase{"hugeValueBesideIt",
                                     [] {
                                         // The value after the wanted line is 20,971,520
                                         // characters long and ends without a line feed.
                                         return "[General]\nappLanguage=nl\nnotes=" +
                                                std::string(20 << 20, 'n');
                                     },
                                     AppLanguage::nl},
                    SettingsFileCase{"eightMegabytesOfOtherKeys",
                                     [] { return manyKeysAround("appLanguage=nl"); },
                                     AppLanguage::nl}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Looking texts up in the program's own tables -------------------------------------------

using LocalizedText = Settings;

TEST_F(LocalizedText, FollowsTheChoiceAtEveryLookup) {
    setAppLanguage("appLanguage=nl");
    EXPECT_EQ(localizedText("Cancel"), "Annuleren");
    // Both files are 25 bytes long, so their size cannot tell them apart; the later time set by
    // writeSettings has to show the change.
    setAppLanguage("appLanguage=en");
    EXPECT_EQ(localizedText("Cancel"), "Cancel");
}

TEST_F(LocalizedText, SystemFollowsTheUsersLocale) {
    setAppLanguage("appLanguage=system");
    const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
    EXPECT_EQ(localizedText("Password"), "Wachtwoord");
    // Both guards live to the end of the test, and the later one decides LANG here. The settings
    // file is not rewritten between the lookups, so a language remembered from the first one would
    // fail.
    const ScopedEnvironment german("LANG", "de_DE.UTF-8");
    EXPECT_EQ(localizedText("Password"), "Password");
}

TEST_F(LocalizedText, ExplicitChoiceBeatsTheUsersLocale) {
    setAppLanguage("appLanguage=en");
    const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
    EXPECT_EQ(localizedText("Password"), "Password");
}

TEST_F(LocalizedText, UnknownKeyComesBackAsItIs) {
    setAppLanguage("appLanguage=nl");
    EXPECT_EQ(localizedText("Not a key of ours"), "Not a key of ours");
}

TEST_F(LocalizedText, ChosenLanguageIsTheBundleItself) {
    setAppLanguage("appLanguage=nl");
    // An explicit language resolves to its own nl.lproj directory, while system resolves to the
    // main bundle and leaves the pick to the locale.
    EXPECT_EQ(localizedBundle().bundlePath(),
              platform::Bundle::mainBundle().pathForResource("nl", "lproj"));
    setAppLanguage("appLanguage=system");
    EXPECT_EQ(localizedBundle().bundlePath(), platform::Bundle::mainBundle().bundlePath());
}

// --- Operations and their messages ------------------------------------------------------

struct OperationCase {
    // Serves as the argument of actionFromValue, as the environment value and as the test's name,
    // so it has to be valid as all three.
    const char* value;
    PromptAction action;
    const char* english;
    const char* dutch;
};

const OperationCase operations[] = {
    {"update", PromptAction::update, "Enter your password to let Tamsel install this update.",
     "Voer je wachtwoord in zodat Tamsel deze update kan installeren."},
    {"uninstall", PromptAction::uninstall,
     "Enter your password to let Tamsel finish removing this app.",
     "Voer je wachtwoord in zodat Tamsel het verwijderen van deze app kan afronden."},
    {"adopt", PromptAction::adopt,
     "Enter your password to let Homebrew take over updating this app.",
     "Voer je wachtwoord in zodat Homebrew het bijwerken van deze app kan overnemen."},
    {"trash", PromptAction::trash,
     "Enter your password to let Tamsel move these files to the Trash.",
     "Voer je wachtwoord in zodat Tamsel deze bestanden naar de prullenmand kan verplaatsen."},
    {"restore", PromptAction::restore, "Enter your password to let Tamsel put these files back.",
     "Voer je wachtwoord in zodat Tamsel deze bestanden kan terugzetten."},
    {"startup", PromptAction::startup,
     "Enter your password to let Tamsel change this startup item.",
     "Voer je wachtwoord in zodat Tamsel dit opstartonderdeel kan wijzigen."},
};

class Operations : public Settings, public testing::WithParamInterface<OperationCase> {};

TEST_P(Operations, ValueSelectsItsOwnMessageInEitherLanguage) {
    const auto action = actionFromValue(GetParam().value);
    // ASSERT rather than EXPECT, because the optional is dereferenced below; an empty one compares
    // unequal to the action and ends the test here.
    ASSERT_EQ(action, GetParam().action);
    setAppLanguage("appLanguage=en");
    EXPECT_EQ(messageForAction(*action), GetParam().english);
    setAppLanguage("appLanguage=nl");
    EXPECT_EQ(messageForAction(*action), GetParam().dutch);
}

TEST_P(Operations, EnvironmentNamesTheSameAction) {
    const ScopedEnvironment variable("HOMEBREW_TAMSEL_ACTION", GetParam().value);
    EXPECT_EQ(actionFromEnvironment(), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Wording, Operations, testing::ValuesIn(operations),
                         [](const auto& info) { return std::string(info.param.value); });

struct NoActionCase {
    const char* name;
    std::string value;
};

class ValuesNamingNoAction : public testing::TestWithParam<NoActionCase> {};

TEST_P(ValuesNamingNoAction, GiveNone) {
    EXPECT_EQ(actionFromValue(GetParam().value), std::nullopt);
    // The same text must be refused through the environment too. In the empty case the variable is
    // set to an empty text, unlike the unset variable tested further down.
    const ScopedEnvironment variable("HOMEBREW_TAMSEL_ACTION", GetParam().value.c_str());
    EXPECT_EQ(actionFromEnvironment(), std::nullopt);
}

// The whole text has to match: updates and uninstal show that a shared beginning is not enough. In
// the overlong case 0xC1 0xA1 carries the bits (1 << 6) + 0x21 = 0x61, the letter a, so a lenient
// decoder would read that value as update.
INSTANTIATE_TEST_SUITE_P(
    Wording, ValuesNamingNoAction,
    testing::Values(NoActionCase{"empty", ""}, NoActionCase{"capitalised", "Update"},
                    NoActionCase{"upperCase", "TRASH"}, NoActionCase{"leadingSpace", " adopt"},
                    NoActionCase{"trailingSpace", "restore "},
                    NoActionCase{"trailingLineFeed", "startup\n"},
                    NoActionCase{"longerWord", "updates"}, NoActionCase{"shorterWord", "uninstal"},
                    NoActionCase{"twoJoined", "update,trash"},
                    NoActionCase{"illFormedUtf8", "upd\xffte"},
                    NoActionCase{"illFormedByteAtTheEnd", "update\xff"},
                    NoActionCase{"overlongLetter", "upd\xc1\xa1te"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActionFromEnvironment, AbsentOrDifferentlyCasedNameGivesNone) {
    const ScopedEnvironment absent("HOMEBREW_TAMSEL_ACTION", nullptr);
    // Environment names are case-sensitive on POSIX systems, so this variable must not stand in
    // for the absent one.
    const ScopedEnvironment lower("homebrew_tamsel_action", "update");
    EXPECT_EQ(actionFromEnvironment(), std::nullopt);
}

} // namespace
