#include "platform/foundation/bundle/localized_string.h"

#include "platform/foundation/bundle/strings_table.h"
#include "platform/foundation/files/file_text.h"

#include <vector>

namespace platform {
namespace {

const std::string tableFile = "Localizable.strings";

// The folder whose table answers: the first of the user's languages that the
// bundle has, else English, else the bundle's own top level.
std::string tableDirectory(const Bundle& bundle) {
    std::vector<std::string> candidates = preferredLanguages();
    candidates.push_back("en");
    for (const std::string& language : candidates) {
        if (const auto folder = bundle.pathForResource(language, "lproj")) {
            return *folder;
        }
    }
    return bundle.bundlePath();
}

} // namespace

// The locale would format values inside the text; these texts have none, so
// only the bundle decides the language.
std::string localizedString(const std::string& key, const std::string& defaultValue,
                            const Bundle& bundle, const Locale& /*locale*/) {
    const auto bytes = contentsOfFile(tableDirectory(bundle) + "/" + tableFile);
    const auto table = bytes ? parseStringsTable(*bytes) : std::nullopt;
    if (!table) {
        return defaultValue;
    }
    const auto entry = table->find(key);
    return entry != table->end() ? entry->second : defaultValue;
}

} // namespace platform
