/*
 * Follows Caps Lock through a chain of Wayland callbacks: the registry announces a seat, the seat
 * announces a keyboard, and the keyboard's modifiers events reach the caller's function as a bool.
 * The listener tables get the watch itself as user data and cast it back, so it must stay at one
 * address while its proxies live. Each step waits for an event from the one before, so the
 * constructor itself reports no state.
 */
#include "platform/toolkit/qt/field/wayland_caps_lock.h"

#include "platform/toolkit/qt/desktop/wayland_display.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace platform::qt {
namespace {

// xkb's real modifiers come first, in X's order: Shift, Lock, Control...
constexpr unsigned lockMask = 0x2;

const wl_registry_listener registryListener = {
    .global =
        [](void* watch, wl_registry* registry, uint32_t name, const char* interface,
           uint32_t version) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0) {
                static_cast<WaylandCapsLock*>(watch)->seatAnnounced(registry, name, version);
            }
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

const wl_seat_listener seatListener = {
    .capabilities =
        [](void* watch, wl_seat*, uint32_t capabilities) {
            static_cast<WaylandCapsLock*>(watch)->seatCapabilities(capabilities);
        },
    .name = [](void*, wl_seat*, const char*) {},
};

// The keymap's descriptor belongs to the receiver, so it is closed unread; otherwise each keymap
// event would leak one. Events of no use here still need a handler, since libwayland aborts on a
// null entry.
const wl_keyboard_listener keyboardListener = {
    .keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
    .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    .key = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .modifiers = [](void* watch, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t locked,
                    uint32_t) { static_cast<const WaylandCapsLock*>(watch)->locksChanged(locked); },
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

} // namespace

WaylandCapsLock::WaylandCapsLock(std::function<void(bool)> changed) : changed_(std::move(changed)) {
    if (wl_display* display = waylandDisplay()) {
        registry_ = wl_display_get_registry(display);
        wl_registry_add_listener(registry_, &registryListener, this);
    }
}

// Destroying the proxies ends the callbacks that carry this object's pointer.
WaylandCapsLock::~WaylandCapsLock() {
    if (keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
}

// The first seat is Qt's too.
void WaylandCapsLock::seatAnnounced(wl_registry* registry, unsigned name, unsigned version) {
    if (seat_ != nullptr) {
        return;
    }
    // Version 4 brought repeat_info, the last keyboard event handled above: an offered 7 is bound
    // as 4, a 3 as 3.
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
    wl_seat_add_listener(seat_, &seatListener, this);
}

void WaylandCapsLock::seatCapabilities(unsigned capabilities) {
    // Capabilities can be announced repeatedly; one keyboard is enough.
    if (keyboard_ == nullptr && (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    }
}

void WaylandCapsLock::locksChanged(unsigned locked) const {
    // Other locks are masked out: 0x12 gives true, 0x10 false.
    changed_((locked & lockMask) != 0);
}

} // namespace platform::qt
