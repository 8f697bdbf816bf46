// Locales by identifier, and the user's current one.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Locale {
  public:
    static Locale localeWithLocaleIdentifier(std::string identifier);
    // Follows the user's settings: its identifier is read when asked.
    static Locale autoupdatingCurrentLocale();
    std::string localeIdentifier() const;

  private:
    Locale(std::string identifier, bool autoupdating)
        : identifier_(std::move(identifier)), autoupdating_(autoupdating) {}
    std::string identifier_;
    bool autoupdating_;
};

// The user's languages in the C library's order of preference (LANGUAGE, then
// the first of LC_ALL, LC_MESSAGES, LANG that is set), each reduced to its
// language code. None under the C locale (also "POSIX", or nothing set), where
// the C library does not read LANGUAGE either.
std::vector<std::string> preferredLanguages();

} // namespace platform
