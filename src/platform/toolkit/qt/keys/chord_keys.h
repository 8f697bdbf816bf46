// Keys held with Ctrl, Alt or Super type nothing.
#pragma once

#include <QObject>

namespace platform::qt {

// A chord is a command: Alt+O picks a button, Ctrl+V pastes. Qt's fields
// insert the letter of a chord that nothing claimed (Alt+X, Super+X,
// Ctrl+Alt+X), and a password would take a letter the user never meant to
// type. Such a key reaches its widget without its text, so what it means as a
// command still works. AltGr is no such modifier: its characters type.
class ChordKeyFilter final : public QObject {
  public:
    // From now on the application's keys pass the filter.
    void watch();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform::qt
