#include "platform/foundation/settings/locale.h"

#include "platform/foundation/settings/environment.h"

#include <sstream>

namespace platform {
namespace {

// "nl_NL.UTF-8@euro" gives "nl"; "C" and "POSIX" name no language.
std::string languageCode(const std::string& locale) {
    const std::string code = locale.substr(0, locale.find_first_of("_.@-"));
    return code == "C" || code == "POSIX" ? "" : code;
}

std::string currentLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const auto value = environmentValue(name); value && !value->empty()) {
            return *value;
        }
    }
    return "";
}

// As gettext in glibc has it: under the C locale, which is what no setting
// gives too and what "POSIX" is another name for, LANGUAGE is not read.
// "C.UTF-8" is a locale of its own, under which LANGUAGE counts.
bool isCLocale(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX";
}

} // namespace

Locale Locale::localeWithLocaleIdentifier(std::string identifier) {
    return Locale(std::move(identifier), false);
}

Locale Locale::autoupdatingCurrentLocale() {
    return Locale("", true);
}

std::string Locale::localeIdentifier() const {
    if (!autoupdating_) {
        return identifier_;
    }
    const std::string name = currentLocaleName();
    return name.substr(0, name.find_first_of(".@"));
}

std::vector<std::string> preferredLanguages() {
    const std::string locale = currentLocaleName();
    if (isCLocale(locale)) {
        return {};
    }
    std::vector<std::string> languages;
    std::istringstream list(environmentValue("LANGUAGE").value_or(""));
    for (std::string entry; std::getline(list, entry, ':');) {
        languages.push_back(languageCode(entry));
    }
    languages.push_back(languageCode(locale));
    std::erase(languages, "");
    return languages;
}

} // namespace platform
