// Alt+letter for each of the alert's buttons.
#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace platform::qt {

// Picks each button's mnemonic from its own title: the first letter or digit
// that no earlier button has taken ("OK": Alt+O, "Cancel": Alt+C,
// "Annuleren": Alt+A). The titles stay as they are, in every language, and
// an '&' in one is shown as itself; a title with nothing left to take gets
// no mnemonic.
class Mnemonics {
  public:
    // The button's text for Qt: the title with its mnemonic marked.
    QString label(const QString& title);

  private:
    std::vector<QString> taken_;
};

} // namespace platform::qt
