#include "main/launch_sequence.h"

#include "dialog/password_prompt.h"
#include "platform/foundation/text/secret.h"
#include "platform/foundation/text/text.h"
#include "platform/run/process.h"
#include "platform/run/standard_output.h"

namespace {

constexpr int exitConfirmed = 0;
constexpr int exitCancelled = 1;

bool isGenericPrompt(const std::string& argument) {
    const std::string copy = platform::lowercased(platform::trimmingInlineWhitespace(argument));
    return copy.starts_with("password");
}

// The answer and one line feed, whole, in one write; our copy is wiped after.
bool writePasswordLine(const std::string& answer) {
    std::string line;
    line.reserve(answer.size() + 1);
    line.append(answer).push_back('\n');
    const bool written = platform::FileHandle::fileHandleWithStandardOutput().writeData(line);
    platform::eraseSecret(line);
    return written;
}

} // namespace

std::optional<std::string> sudoPromptFrom(const std::vector<std::string>& launchArguments) {
    if (launchArguments.empty()) {
        return std::nullopt;
    }
    const std::string& first = launchArguments.front();
    if (isGenericPrompt(first)) {
        return std::nullopt;
    }
    return first;
}

std::string explanatoryTextFor(std::optional<PromptAction> action,
                               const std::optional<std::string>& sudoPrompt) {
    if (action) {
        return messageForAction(*action);
    }
    if (sudoPrompt) {
        return *sudoPrompt;
    }
    return messageForAction(PromptAction::update);
}

void runLaunchSequence(int argc, char** argv) {
    const std::vector<std::string> launchArguments = platform::processArguments(argc, argv);
    const std::optional<std::string> sudoPrompt = sudoPromptFrom(launchArguments);
    const std::optional<PromptAction> action = actionFromEnvironment();
    const std::string explanatoryText = explanatoryTextFor(action, sudoPrompt);
    std::optional<std::string> answer = showPasswordPrompt(explanatoryText);
    if (!answer) {
        platform::exitProcess(exitCancelled);
    }
    // From the chosen answer on, the status says what became of the line, since
    // a caller that has read a whole password line must not be told it was
    // cancelled: no signal cancels any more; 0 when the whole line went out, 1
    // when the write failed.
    platform::holdTerminationSignals();
    const bool written = writePasswordLine(*answer);
    platform::eraseSecret(*answer);
    platform::exitProcess(written ? exitConfirmed : exitCancelled);
}
