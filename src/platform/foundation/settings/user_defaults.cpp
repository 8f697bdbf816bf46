#include "platform/foundation/settings/user_defaults.h"

#include "platform/foundation/files/file_status.h"
#include "platform/foundation/settings/environment.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::string homeDirectory() {
    if (const auto home = environmentValue("HOME"); home && !home->empty()) {
        return *home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The XDG base directory rule: a relative XDG_CONFIG_HOME is ignored.
std::string configDirectory() {
    if (const auto config = environmentValue("XDG_CONFIG_HOME");
        config && config->starts_with('/')) {
        return *config;
    }
    return homeDirectory() + "/.config";
}

} // namespace

// The file QSettings uses for organisation "Tamsel", application "Tamsel".
UserDefaults UserDefaults::standardUserDefaults() {
    return UserDefaults(configDirectory() + "/Tamsel/Tamsel.conf");
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    // The settings reader opens whatever the path names, and opening a FIFO
    // waits for a writer: one in the file's place would stall the prompt.
    if (!isRegularFile(path_)) {
        return std::nullopt;
    }
    // A QSettings object of its own for each read, never written back since
    // nothing is set on it. QSettings reads the file again whenever its time
    // or size has changed.
    const QSettings settings(QString::fromStdString(path_), QSettings::IniFormat);
    const QVariant value = settings.value(QString::fromStdString(key));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

} // namespace platform
