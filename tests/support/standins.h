// Scripted answers of the stand-ins that take the place of the program's own
// pieces in tests of their callers. Each records its calls in the call log.
#pragma once

#include "platform/authentication/biometry.h"
#include "wording/prompt_action.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace standin {

struct BiometryScript {
    bool canEvaluate = true;
    platform::BiometryType type = platform::BiometryType::touchID;
};
BiometryScript& biometry();

// showPasswordPrompt's answer.
std::optional<std::string>& promptAnswer();
// actionFromEnvironment's answer.
std::optional<PromptAction>& environmentAction();
// shouldOfferTouchIDHint's answer.
bool& offerHint();
// isTouchIDHintDecided's answer; setting it forgets what
// whenTouchIDHintDecided was given before.
void scriptHintDecided(bool decided);
// Gives the fingerprint service's late answer: decides the hint and calls
// what whenTouchIDHintDecided was given, once.
void decideHint();
// localizedText's answers by key; a key without one answers "[key]".
std::map<std::string, std::string>& translations();

} // namespace standin
