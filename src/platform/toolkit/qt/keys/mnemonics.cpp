/*
 * Marks a free letter or digit in each title with Qt's '&', remembering it case-folded in taken_,
 * so one object has to label all the buttons, in order.
 */
#include "platform/toolkit/qt/keys/mnemonics.h"

#include <algorithm>

namespace platform::qt {

QString Mnemonics::label(const QString& title) {
    QString text;
    bool marked = false;
    for (const QChar c : title) {
        const QString folded = QString(c).toCaseFolded();
        if (!marked && c.isLetterOrNumber() &&
            std::find(taken_.begin(), taken_.end(), folded) == taken_.end()) {
            taken_.push_back(folded);
            text += u'&';
            marked = true;
        }
        text += c;
        // Doubled to show literally: "R&D" becomes "&R&&D".
        if (c == u'&') {
            text += u'&';
        }
    }
    return text;
}

} // namespace platform::qt
