// The operation that needs the password, and what the dialog says about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class PromptAction { update, uninstall, adopt, trash, restore, startup };

// The action named by HOMEBREW_TAMSEL_ACTION, or none.
std::optional<PromptAction> actionFromEnvironment();
// The action whose value equals the text exactly, or none.
std::optional<PromptAction> actionFromValue(std::string_view value);
// The action's message in the interface language.
std::string messageForAction(PromptAction action);
