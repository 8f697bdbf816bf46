// Which presses of Return, Enter and Escape may answer the dialog.
#pragma once

#include <QObject>

namespace platform::qt {

// Only a key pressed in the dialog answers it. The user who pressed Return
// to run the command may still hold it when the dialog takes the keyboard,
// and its auto-repeats would confirm an empty password: a failed attempt,
// which can lock the account. Repeats of the answering keys are dropped.
class AnswerKeyGuard final : public QObject {
  public:
    // From now on the application's keys pass the guard.
    void watch();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Release {
        quint32 scanCode = 0;
        quint64 timestamp = 0;
    };
    Release lastRelease_;
};

} // namespace platform::qt
