/*
 * Looks up interface texts in the language chosen in the settings. Each lookup reads the stored
 * choice and derives from it both the bundle to search and the locale to pass along; nothing is
 * cached here. The system language uses the main bundle, which also stands in when a chosen
 * language has no bundle of its own.
 */
#include "localization/app_language.h"

#include "platform/foundation/bundle/localized_string.h"
#include "platform/foundation/settings/user_defaults.h"

#include <algorithm>
#include <array>

namespace {

struct Language {
    AppLanguage language;
    std::string_view rawValue;
};

// Searched by enumerator and by text. Every AppLanguage value needs a row, because rawValue
// dereferences what it finds without testing for the end.
constexpr std::array languages{
    Language{AppLanguage::system, "system"},
    Language{AppLanguage::en, "en"},
    Language{AppLanguage::nl, "nl"},
};

platform::Locale localeFor(AppLanguage language) {
    // "system" is a settings value, not a locale identifier, so it must not reach the lookup
    // below.
    if (language == AppLanguage::system) {
        return platform::Locale::autoupdatingCurrentLocale();
    }
    return platform::Locale::localeWithLocaleIdentifier(std::string(rawValue(language)));
}

} // namespace

std::string_view rawValue(AppLanguage language) {
    return std::ranges::find(languages, language, &Language::language)->rawValue;
}

AppLanguage currentAppLanguage() {
    const std::string stored =
        platform::UserDefaults::standardUserDefaults().stringForKey("appLanguage").value_or("");
    // A stored "nl" gives AppLanguage::nl; an unset choice or an unlisted one such as "fr" matches
    // no row and falls back to system.
    const auto found = std::ranges::find(languages, stored, &Language::rawValue);
    return found != languages.end() ? found->language : AppLanguage::system;
}

platform::Bundle localizedBundle() {
    const AppLanguage language = currentAppLanguage();
    const platform::Bundle mainBundle = platform::Bundle::mainBundle();
    if (language == AppLanguage::system) {
        return mainBundle;
    }
    const std::string resource = localeFor(language).localeIdentifier();
    const auto path = mainBundle.pathForResource(resource, "lproj");
    if (!path) {
        return mainBundle;
    }
    return platform::Bundle::initWithPath(*path).value_or(mainBundle);
}

std::string localizedText(const std::string& englishText) {
    const std::string& key = englishText;
    const platform::Bundle bundle = localizedBundle();
    const platform::Locale locale = localeFor(currentAppLanguage());
    return platform::localizedString(key, englishText, bundle, locale);
}
