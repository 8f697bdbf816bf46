// The interface language and the lookup of every fixed text in it.
#pragma once

#include "platform/foundation/bundle/bundle.h"

#include <string>
#include <string_view>

enum class AppLanguage { system, en, nl };

std::string_view rawValue(AppLanguage language);
// The user's choice in the host's settings (appLanguage); system by default.
AppLanguage currentAppLanguage();
// The bundle whose string table answers for the current language.
platform::Bundle localizedBundle();
// The text to show for an English text, which is also its key.
std::string localizedText(const std::string& englishText);
