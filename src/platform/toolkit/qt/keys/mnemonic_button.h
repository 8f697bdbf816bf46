// A button whose mnemonic is underlined while Alt is held.
#pragma once

#include <QPushButton>

namespace platform::qt {

// GNOME's, KDE's and Xfce's own dialogs underline a button's Alt letter only
// while Alt is down, so that a glance at the dialog reads plain words; Qt's
// styles underline it always. The mnemonic works either way.
class MnemonicButton final : public QPushButton {
  public:
    // The text with its mnemonic marked, as QPushButton takes it.
    explicit MnemonicButton(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool underlined_ = false;
};

} // namespace platform::qt
