// The Caps Lock sign in the password field.
#pragma once

#include "platform/toolkit/qt/field/wayland_caps_lock.h"

#include <QAction>
#include <QLineEdit>
#include <QObject>

namespace platform::qt {

// Shows a sign in the field while Caps Lock is on. Key events carry the
// keyboard's modifier state (X's and xkb's Lock bit); a Caps Lock press
// carries the state from before it toggles. On X11 the display tells the
// state when the field takes the focus, on Wayland the compositor with it.
class CapsLockIndicator final : public QObject {
  public:
    explicit CapsLockIndicator(QLineEdit& field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followKey(const QKeyEvent& key);
    void followDisplay();
    void show(bool on);

    QLineEdit& field_;
    QAction* sign_ = nullptr;
    WaylandCapsLock waylandState_{[this](bool locked) { show(locked); }};
};

} // namespace platform::qt
