// The appearance from the desktop portal (xdg-desktop-portal), which GNOME's
// and KDE's portals both serve on the session bus: Settings.Read of
// "org.freedesktop.appearance" "color-scheme", and of GNOME's own
// "org.gnome.desktop.interface" "font-name". The question is asked on a
// thread of its own from the start of the process, on a connection of its
// own, bounded by a deadline; a portal that is not running is not started
// for it, and one that is missing or never answers tells nothing.
#include "platform/appearance/appearance.h"

#include "platform/dbus/dbus_call.h"
#include "platform/foundation/files/file_status.h"
#include "platform/foundation/settings/environment.h"

#include <future>
#include <optional>
#include <string>

namespace platform {
namespace {

using dbus::Clock;

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

// After it, nobody waits for the answer; the thread is left behind. Nothing
// waits for it before the dialog shows, so it leaves a starting portal, or a
// busy machine, time to answer within the dialog's first second, when its
// colours and font may still change unnoticed.
constexpr std::chrono::milliseconds answerDeadline{1000};

// The session bus's address as libdbus would find it, read before the
// query's thread starts: the environment must not be read on a thread.
std::optional<std::string> sessionBusAddress() {
    if (std::optional<std::string> address = environmentValue("DBUS_SESSION_BUS_ADDRESS")) {
        return address;
    }
    const std::optional<std::string> runtime = environmentValue("XDG_RUNTIME_DIR");
    if (!runtime || !pathExists(*runtime + "/bus")) {
        return std::nullopt;
    }
    return "unix:path=" + *runtime + "/bus";
}

// Older portals wrap the value in a second variant; newer ones do not. The
// iterator is left at the value.
int valueType(DBusMessageIter& iter) {
    while (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&iter, &inner);
        iter = inner;
    }
    return dbus_message_iter_get_arg_type(&iter);
}

// A setting's reply, with an iterator at its value.
struct Setting {
    dbus::Message reply;
    DBusMessageIter value;
};

// Settings.Read of the key, when its value is of the given D-Bus type.
std::optional<Setting> readSetting(DBusConnection* bus, const char* space, const char* key,
                                   int type, Clock::time_point deadline) {
    const dbus::Message request(
        dbus_message_new_method_call(portalService, portalPath, settingsInterface, "Read"));
    if (!request || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &space,
                                              DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID)) {
        return std::nullopt;
    }
    dbus_message_set_auto_start(request.get(), FALSE);
    Setting setting{dbus::call(bus, request, deadline), {}};
    if (!setting.reply || !dbus_message_iter_init(setting.reply.get(), &setting.value) ||
        valueType(setting.value) != type) {
        return std::nullopt;
    }
    return setting;
}

ColorScheme colorScheme(DBusConnection* bus, Clock::time_point deadline) {
    std::optional<Setting> setting =
        readSetting(bus, "org.freedesktop.appearance", "color-scheme", DBUS_TYPE_UINT32, deadline);
    dbus_uint32_t value = 0;
    if (setting) {
        dbus_message_iter_get_basic(&setting->value, &value);
    }
    if (value == 1U) {
        return ColorScheme::preferDark;
    }
    return value == 2U ? ColorScheme::preferLight : ColorScheme::noPreference;
}

std::optional<std::string> interfaceFont(DBusConnection* bus, Clock::time_point deadline) {
    std::optional<Setting> setting =
        readSetting(bus, "org.gnome.desktop.interface", "font-name", DBUS_TYPE_STRING, deadline);
    if (!setting) {
        return std::nullopt;
    }
    const char* name = nullptr;
    dbus_message_iter_get_basic(&setting->value, &name);
    return std::string(name);
}

DesktopAppearance askPortal(const std::string& address, Clock::time_point deadline) {
    const dbus::Connection bus = dbus::privateBus(address, deadline);
    if (!bus) {
        return {};
    }
    const ColorScheme scheme = colorScheme(bus.get(), deadline);
    return {scheme, interfaceFont(bus.get(), deadline)};
}

// Only the main thread starts and reads it.
std::optional<std::shared_future<DesktopAppearance>>& currentQuery() {
    static std::optional<std::shared_future<DesktopAppearance>> query;
    return query;
}

} // namespace

void startAppearanceQuery() {
    const std::optional<std::string> address = sessionBusAddress();
    if (!address) {
        return;
    }
    const Clock::time_point deadline = dbus::processStart() + answerDeadline;
    currentQuery() = dbus::askOnThread<DesktopAppearance>(
        [address = *address, deadline] { return askPortal(address, deadline); });
}

DesktopAppearance desktopAppearance(std::chrono::milliseconds wait) {
    const auto& query = currentQuery();
    if (!query || query->wait_for(wait) != std::future_status::ready) {
        return {};
    }
    return query->get();
}

bool appearanceAwaited() {
    const auto& query = currentQuery();
    return query && query->wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

} // namespace platform
