/*
 * Ties each operation to its text value and its dialog message through one table, searched by
 * value to find an action and by action to find the message. An unset variable and an unknown
 * value both give no action.
 */
#include "wording/prompt_action.h"

#include "localization/app_language.h"
#include "platform/foundation/settings/environment.h"

#include <algorithm>
#include <array>

namespace {

struct Operation {
    PromptAction action;
    std::string_view value;
    std::string_view message;
};

// A new PromptAction needs a row here, as the message lookup relies on finding one. Values must
// stay distinct, because the search stops at the first match.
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

const Operation& operationFor(PromptAction action) {
    // The result is dereferenced without a check against the end, which holds because every
    // enumerator has a row.
    return *std::ranges::find(operations, action, &Operation::action);
}

} // namespace

std::optional<PromptAction> actionFromEnvironment() {
    const std::optional<std::string> value = platform::environmentValue("HOMEBREW_TAMSEL_ACTION");
    if (!value) {
        return std::nullopt;
    }
    return actionFromValue(*value);
}

std::optional<PromptAction> actionFromValue(std::string_view value) {
    // The comparison is exact, so "Update" or "update " matches no row.
    const auto found = std::ranges::find(operations, value, &Operation::value);
    if (found == operations.end()) {
        return std::nullopt;
    }
    return found->action;
}

std::string messageForAction(PromptAction action) {
    return localizedText(std::string(operationFor(action).message));
}
