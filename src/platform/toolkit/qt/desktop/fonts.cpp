#include "platform/toolkit/qt/desktop/fonts.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace platform::qt {
namespace {

// Without a thread to read it on, Qt reads it where it first needs it.
std::thread readingThread() {
    try {
        return std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

FontConfiguration::FontConfiguration() : reading_(readingThread()) {}

void FontConfiguration::waitUntilRead() {
    if (reading_.joinable()) {
        reading_.join();
    }
}

} // namespace platform::qt
