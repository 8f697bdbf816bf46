// The alert: a QDialog with the message in bold above the informative text,
// the accessory view under them and the buttons in the platform's order.
// Every text is shown as plain text.
#pragma once

#include "platform/toolkit/qt/keys/answer_keys.h"
#include "platform/toolkit/qt/keys/chord_keys.h"
#include "platform/toolkit/qt/keys/keyboard_grab.h"
#include "platform/toolkit/qt/keys/mnemonic_button.h"
#include "platform/toolkit/qt/keys/mnemonics.h"
#include "platform/toolkit/qt/views/view.h"
#include "platform/toolkit/qt/window/title_bar.h"
#include "platform/toolkit/qt/window/window_front.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <vector>

namespace platform::qt {

// The dialog's own widgets, in layout order: the icon beside the two texts
// close together and, further apart, the accessory view under them; then the
// buttons.
class AlertDialog final : public QDialog {
  public:
    AlertDialog();

    QVBoxLayout column{this};
    QHBoxLayout row;
    QLabel icon;
    QVBoxLayout body;
    QVBoxLayout texts;
    QLabel message;
    QDialogButtonBox buttons;
    std::unique_ptr<QWidget> informative;
    // Held by the dialog, so that they go with the dialog's window.
    std::vector<std::unique_ptr<MnemonicButton>> ownButtons;
    std::optional<PlacedView> accessory;
    // Where the compositor draws no frame.
    std::unique_ptr<TitleBar> titleBar;
    // How the dialog was turned down, first come: "Escape", "window closed",
    // "Cancel button". For the diagnostic of a cancel.
    const char* endedBy = nullptr;
    // Called when the dialog's font has changed.
    std::function<void()> fontChanged;

    void done(int result) override;

  protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

class QtAlert final : public Alert, public std::enable_shared_from_this<QtAlert> {
  public:
    QtAlert();
    // The window is left up and goes at the next turn of the event loop: in
    // the program none comes, as the process ends with the answer, and
    // tearing the window down first (hiding it, the keyboard grab, the
    // accessibility bridge's news of it) would only hold the answer back.
    ~QtAlert() override;

    void setMessageText(const std::string& text) override;
    void setInformativeText(const std::string& text) override;
    // The platform's alerts carry no style badge: every style looks alike.
    void setAlertStyle(AlertStyle) override {}
    // The first button is the default one; the others turn the alert down.
    std::shared_ptr<Button> addButtonWithTitle(const std::string& title) override;
    void setAccessoryView(std::shared_ptr<View> view) override;
    std::shared_ptr<Window> window() override;
    ModalResponse runModal() override;

    void setInitialFirstResponder(std::shared_ptr<View> view) { firstResponder_ = view; }

  private:
    void answer(QAbstractButton* button);
    void settle(int response);
    void fitTexts();
    void placeAccessory(std::shared_ptr<View> view);
    void replaceShownAccessory(std::shared_ptr<View> view);
    QWidget* focusToKeep() const;
    void keepFocus();

    std::unique_ptr<AlertDialog> dialog_ = std::make_unique<AlertDialog>();
    WindowFront front_{*dialog_};
    KeyboardGrab keyboardGrab_{*dialog_, [this](bool held) { front_.keepAbove(held); }};
    AnswerKeyGuard answerKeys_;
    ChordKeyFilter chordKeys_;
    Mnemonics mnemonics_;
    QString informativeText_;
    std::vector<QPushButton*> buttons_;
    std::weak_ptr<View> firstResponder_;
    // The dialog's last focused widget, where the focus goes back to.
    QPointer<QWidget> lastFocus_;
    // The first answer counts; the modal loop runs until there is one.
    std::optional<int> response_;
    QEventLoop* modalLoop_ = nullptr;
    // The context of the dialog's connections to this alert, which end with it.
    QObject connections_;
};

} // namespace platform::qt
