// The launch sequence's collaborators: the prompt and the wording.
#include "call_log.h"
#include "dialog/password_prompt.h"
#include "standins.h"

// Empty until a test sets it, which the caller sees as a prompt without a password. It outlasts a
// test and serves each later prompt as well.
std::optional<std::string>& standin::promptAnswer() {
    static std::optional<std::string> answer;
    return answer;
}

std::optional<PromptAction>& standin::environmentAction() {
    static std::optional<PromptAction> action;
    return action;
}

std::optional<std::string> showPasswordPrompt(const std::string& explanatoryText) {
    recordCall("showPasswordPrompt(" + explanatoryText + ")");
    return standin::promptAnswer();
}

std::optional<PromptAction> actionFromEnvironment() {
    recordCall("actionFromEnvironment");
    return standin::environmentAction();
}

std::string messageForAction(PromptAction action) {
    // Built from the enum's number, so an action of value 2 gives "message 2" and a test can tell
    // which action arrived.
    const std::string message = "message " + std::to_string(static_cast<int>(action));
    recordCall("messageForAction -> " + message);
    return message;
}
