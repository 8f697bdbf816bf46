#include "wording/prompt_action.h"

#include "localization/app_language.h"
#include "platform/environment.h"

#include <array>

namespace {

struct Operation {
    PromptAction action;
    std::string_view value;
    std::string_view message;
};

constexpr std::array operations{
    Operation{PromptAction::update, "update",
              "Enter your password to let Tamsel install this update."},
    Operation{PromptAction::uninstall, "uninstall",
              "Enter your password to let Tamsel finish removing this app."},
    Operation{PromptAction::adopt, "adopt",
              "Enter your password to let Homebrew take over updating this app."},
    Operation{PromptAction::trash, "trash",
              "Enter your password to let Tamsel move these files to the Trash."},
    Operation{PromptAction::restore, "restore",
              "Enter your password to let Tamsel put these files back."},
    Operation{PromptAction::startup, "startup",
              "Enter your password to let Tamsel change this startup item."},
};

} // namespace

std::optional<PromptAction> actionFromEnvironment() {
    const std::optional<std::string> value = platform::environmentValue("HOMEBREW_TAMSEL_ACTION");
    if (!value) {
        return std::nullopt;
    }
    return actionFromValue(*value);
}

std::optional<PromptAction> actionFromValue(std::string_view value) {
    for (const Operation& operation : operations) {
        if (operation.value == value) {
            return operation.action;
        }
    }
    return std::nullopt;
}

std::string messageForAction(PromptAction action) {
    const Operation& operation = operations.at(static_cast<std::size_t>(action));
    return localizedText(std::string(operation.message));
}
