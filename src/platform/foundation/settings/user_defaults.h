// The host application's per-user settings, read only.
#pragma once

#include <optional>
#include <string>

namespace platform {

class UserDefaults {
  public:
    // Tamsel's settings: $XDG_CONFIG_HOME/Tamsel/Tamsel.conf (~/.config when unset).
    static UserDefaults standardUserDefaults();
    explicit UserDefaults(std::string path) : path_(std::move(path)) {}
    // The value as one text, read afresh; nothing when absent or not one text.
    std::optional<std::string> stringForKey(const std::string& key) const;

  private:
    std::string path_;
};

} // namespace platform
