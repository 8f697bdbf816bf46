// The modal password dialog.
#pragma once

#include <optional>
#include <string>

// Shows the dialog with the explanatory text as given and blocks until it is
// closed: the field's text after OK, nothing after any other end.
std::optional<std::string> showPasswordPrompt(const std::string& explanatoryText);
