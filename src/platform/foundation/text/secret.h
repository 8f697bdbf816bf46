// Wiping our own copies of the password once they are no longer needed.
#pragma once

#include <string>

namespace platform {

// Overwrites the text's bytes in a way the compiler may not drop, then empties it.
void eraseSecret(std::string& text);

} // namespace platform
