/*
 * Checks that the language comes from the appLanguage setting or, failing an exact match, from the
 * user's locale, and that texts and password messages follow it. Each fixture object owns a
 * temporary configuration directory and a fixed set of locale variables; a test writes the
 * settings file and then asks for a language, a text, a bundle or a message. The operations table
 * drives the way from a value or environment variable to an action and on to its message. A second
 * table lists near misses that must give no action.
 */
#include "localization/app_language.h"
#include "platform/localized_string.h"
#include "temp_dir.h"
#include "wording/prompt_action.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own settings file and a neutral user locale.
class Settings : public testing::Test {
  protected:
    // The settings reader notices a new file by its time or size; each write
    // gets a later time, as a real edit a moment later would.
    void setAppLanguage(const std::string& line) {
        // The [General] header puts the line in the group where the setting is looked for. The
        // path lies below the directory that XDG_CONFIG_HOME names, so the user's own settings
        // stay out of the test.
        const auto file = dir.write("Tamsel/Tamsel.conf", "[General]\n" + line + "\n");
        // The write sets the current time, so the explicit one has to come afterwards. The growing
        // counter puts a second write about a second later than the first, even when both happen
        // within one clock tick.
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(++writes));
    }

    // Declared before config because that member's initialiser already needs the directory's path.
    TempDir dir;
    int writes = 0;
    ScopedEnvironment config{"XDG_CONFIG_HOME", dir.path().c_str()};
    // These three variables take precedence over LANG in the usual locale lookup; clearing them
    // lets the LANG values in the tests take effect.
    ScopedEnvironment language{"LANGUAGE", nullptr};
    ScopedEnvironment all{"LC_ALL", nullptr};
    ScopedEnvironment messages{"LC_MESSAGES", nullptr};
    ScopedEnvironment lang{"LANG", "en_US.UTF-8"};
};

// --- The language choice -----------------------------------------------------------

struct LanguageCase {
    const char* name;
    const char* line; // nullptr: no settings file at all
    AppLanguage expected;
};

class AppLanguageChoice : public Settings, public testing::WithParamInterface<LanguageCase> {};

TEST_P(AppLanguageChoice, MatchesTheRawStringsExactly) {
    // The noFile case has a null line, which cannot be turned into a std::string; without a write
    // there is no settings file to read.
    if (GetParam().line != nullptr) {
        setAppLanguage(GetParam().line);
    }
    EXPECT_EQ(currentAppLanguage(), GetParam().expected);
}

// The match is on the complete value: en-US and nl_NL are not shortened to their language, and the
// quotes in the blank cases keep the space in the value, so it fails to match too.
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
                    LanguageCase{"list", "appLanguage=nl, en", AppLanguage::system}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Looking texts up in the program's own tables -------------------------------------------

using LocalizedText = Settings;

TEST_F(LocalizedText, FollowsTheChoiceAtEveryLookup) {
    setAppLanguage("appLanguage=nl");
    EXPECT_EQ(localizedText("Cancel"), "Annuleren");
    // Changing nl to en leaves the file at the same length, so the new time is what gives the
    // change away. A text kept from the first lookup would still be Annuleren.
    setAppLanguage("appLanguage=en");
    EXPECT_EQ(localizedText("Cancel"), "Cancel");
}

TEST_F(LocalizedText, SystemFollowsTheUsersLocale) {
    setAppLanguage("appLanguage=system");
    const ScopedEnvironment dutch("LANG", "nl_NL.UTF-8");
    EXPECT_EQ(localizedText("Password"), "Wachtwoord");
    // Takes over LANG from the guard above, which is still alive. With no German text expected,
    // the lookup gives the key, which is also the English wording.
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
    // Dutch is the active language here, so the result shows a fallback to the key itself and not
    // to an empty text.
    EXPECT_EQ(localizedText("Not a key of ours"), "Not a key of ours");
}

TEST_F(LocalizedText, ChosenLanguageIsTheBundleItself) {
    setAppLanguage("appLanguage=nl");
    // Compares paths, since the language choice works by picking a bundle: the nl.lproj directory
    // for nl, the main bundle for system.
    EXPECT_EQ(localizedBundle().bundlePath(),
              platform::Bundle::mainBundle().pathForResource("nl", "lproj"));
    setAppLanguage("appLanguage=system");
    EXPECT_EQ(localizedBundle().bundlePath(), platform::Bundle::mainBundle().bundlePath());
}

// --- Operations and their messages ------------------------------------------------------

struct OperationCase {
    const char* value;
    PromptAction action;
    const char* english;
    const char* dutch;
};

// Both Operations tests run once for each row. The value also names the test, so two rows cannot
// share one.
const OperationCase operations[] = {
    {"update", PromptAction::update, "Enter your password to let Tamsel install this update.",
     "Voer je wachtwoord in zodat Tamsel deze update kan installeren."},
    {"uninstall", PromptAction::uninstall,
     "Enter your password to let Tamsel finish removing this app.",
     "Voer je wachtwoord in zodat Tamsel het verwijderen van deze app kan afronden."},
    {"adopt", PromptAction::adopt, "Enter your password to let Homebrew take over updating this app.",
     "Voer je wachtwoord in zodat Homebrew het bijwerken van deze app kan overnemen."},
    {"trash", PromptAction::trash, "Enter your password to let Tamsel move these files to the Trash.",
     "Voer je wachtwoord in zodat Tamsel deze bestanden naar de prullenmand kan verplaatsen."},
    {"restore", PromptAction::restore, "Enter your password to let Tamsel put these files back.",
     "Voer je wachtwoord in zodat Tamsel deze bestanden kan terugzetten."},
    {"startup", PromptAction::startup, "Enter your password to let Tamsel change this startup item.",
     "Voer je wachtwoord in zodat Tamsel dit opstartonderdeel kan wijzigen."},
};

class Operations : public Settings, public testing::WithParamInterface<OperationCase> {};

TEST_P(Operations, ValueSelectsItsOwnMessageInEitherLanguage) {
    const auto action = actionFromValue(GetParam().value);
    // Has to stop the test on a mismatch, since the lines below dereference the optional.
    ASSERT_EQ(action, GetParam().action);
    // The action stays the same while the setting changes, so the message must be looked up anew
    // on each call.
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
    // Repeats the check by way of the environment, where the empty case means a variable that is
    // set but holds an empty text.
    const ScopedEnvironment variable("HOMEBREW_TAMSEL_ACTION", GetParam().value.c_str());
    EXPECT_EQ(actionFromEnvironment(), std::nullopt);
}

// No trimming, case folding or splitting at commas takes place, so each of these near misses gives
// nothing. In the ill-formed case the hexadecimal escape ends at the t, which is no hexadecimal
// digit, leaving the single byte 0xFF between upd and te.
INSTANTIATE_TEST_SUITE_P(
    Wording, ValuesNamingNoAction,
    testing::Values(NoActionCase{"empty", ""}, NoActionCase{"capitalised", "Update"},
                    NoActionCase{"upperCase", "TRASH"}, NoActionCase{"leadingSpace", " adopt"},
                    NoActionCase{"trailingSpace", "restore "},
                    NoActionCase{"trailingLineFeed", "startup\n"},
                    NoActionCase{"longerWord", "updates"}, NoActionCase{"shorterWord", "uninstal"},
                    NoActionCase{"twoJoined", "update,trash"},
                    NoActionCase{"illFormedUtf8", "upd\xffte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActionFromEnvironment, AbsentOrDifferentlyCasedNameGivesNone) {
    const ScopedEnvironment absent("HOMEBREW_TAMSEL_ACTION", nullptr);
    // Differs from the expected name in case alone, and POSIX treats the two as separate
    // variables.
    const ScopedEnvironment lower("homebrew_tamsel_action", "update");
    EXPECT_EQ(actionFromEnvironment(), std::nullopt);
}

} // namespace
