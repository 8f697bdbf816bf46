/*
 * Zeroes the bytes before clear(), which resets the size the wipe relies on.
 */
#include "platform/foundation/text/secret.h"

#include <cstring>

namespace platform {

void eraseSecret(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace platform
