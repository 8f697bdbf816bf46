// eraseSecret that records how many bytes it wiped, so a test sees which
// copies of the password its caller wipes.
#include "call_log.h"
#include "platform/foundation/text/secret.h"

#include <cstring>

void platform::eraseSecret(std::string& text) {
    recordCall("eraseSecret(" + std::to_string(text.size()) + " bytes)");
    explicit_bzero(text.data(), text.size());
    text.clear();
}
