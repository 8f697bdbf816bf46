/*
 * Plays a hint decision that may come late. The flag and the one stored callback are shared by the
 * functions here: a test scripts "not decided", the caller registers, and decideHint then
 * delivers.
 */
#include "call_log.h"
#include "dialog/touch_id.h"
#include "standins.h"

#include <utility>

bool& standin::offerHint() {
    static bool answer = false;
    return answer;
}

namespace {
bool hintDecided = true;

std::function<void()>& whenDecided() {
    static std::function<void()> decided;
    return decided;
}
} // namespace

void standin::scriptHintDecided(bool decided) {
    hintDecided = decided;
    whenDecided() = {};
}

void standin::decideHint() {
    recordCall("the hint is decided");
    hintDecided = true;
    // Emptied before the call, so a callback that registers a new one does not lose it.
    if (const std::function<void()> decided = std::exchange(whenDecided(), {})) {
        decided();
    }
}

bool isTouchIDHintDecided() {
    recordCall("isTouchIDHintDecided");
    return hintDecided;
}

void whenTouchIDHintDecided(std::function<void()> decided) {
    recordCall("whenTouchIDHintDecided");
    whenDecided() = std::move(decided);
}

bool shouldOfferTouchIDHint(std::string_view, std::string_view) {
    recordCall("shouldOfferTouchIDHint");
    return standin::offerHint();
}
