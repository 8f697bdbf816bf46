// Caps Lock's state on Wayland, as the compositor tells it.
#pragma once

#include <functional>

struct wl_registry;
struct wl_seat;
struct wl_keyboard;

namespace platform::qt {

// The compositor sends a keyboard's modifier state, the locks among them,
// right after it gives one of the program's windows the focus, and again
// whenever it changes. Qt keeps it to itself until a key comes, so the
// watch holds a keyboard of its own on Qt's connection, whose events Qt
// dispatches on its thread. Nothing happens where Qt is not on Wayland.
class WaylandCapsLock final {
  public:
    explicit WaylandCapsLock(std::function<void(bool locked)> changed);
    ~WaylandCapsLock();
    WaylandCapsLock(const WaylandCapsLock&) = delete;
    WaylandCapsLock& operator=(const WaylandCapsLock&) = delete;

    void seatAnnounced(wl_registry* registry, unsigned name, unsigned version);
    void seatCapabilities(unsigned capabilities);
    void locksChanged(unsigned locked) const;

  private:
    std::function<void(bool)> changed_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
};

} // namespace platform::qt
