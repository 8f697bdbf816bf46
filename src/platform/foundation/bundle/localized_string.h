// Looking a text up in a bundle's default string table (Localizable.strings).
#pragma once

#include "platform/foundation/bundle/bundle.h"
#include "platform/foundation/settings/locale.h"

#include <string>

namespace platform {

// The bundle's table is the one of the first preferred language that has a
// folder in it, else of "en.lproj", else its own top-level table. Without a
// table or an entry the default value comes back.
std::string localizedString(const std::string& key, const std::string& defaultValue,
                            const Bundle& bundle, const Locale& locale);

} // namespace platform
