/*
 * Copies the variable's value out of getenv's storage while decoding it; a variable set to nothing
 * gives an empty string.
 */
#include "platform/foundation/settings/environment.h"

#include "platform/foundation/text/unicode.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return decodeUtf8Lossy(value);
}

} // namespace platform
