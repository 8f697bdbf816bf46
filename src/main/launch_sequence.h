// The program's one pass: prompt argument, operation, explanatory text, dialog,
// then the password line and the exit status.
#pragma once

#include "wording/prompt_action.h"

#include <optional>
#include <string>
#include <vector>

// The caller's prompt, unless there is none or it is only the generic
// "Password:" prompt.
std::optional<std::string> sudoPromptFrom(const std::vector<std::string>& launchArguments);

// The operation's message, else the caller's prompt, else the update message.
std::string explanatoryTextFor(std::optional<PromptAction> action,
                               const std::optional<std::string>& sudoPrompt);

[[noreturn]] void runLaunchSequence(int argc, char** argv);
