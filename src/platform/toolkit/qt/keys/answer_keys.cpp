#include "platform/toolkit/qt/keys/answer_keys.h"

#include <QApplication>
#include <QKeyEvent>

namespace platform::qt {
namespace {

bool answers(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
}

} // namespace

void AnswerKeyGuard::watch() {
    qApp->installEventFilter(this);
}

// X repeats a held key as a release and a press with one timestamp; Qt marks
// such a pair as a repeat when it finds the press already queued, and the
// press is taken for a repeat here when it was not.
bool AnswerKeyGuard::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (event->type() == QEvent::KeyRelease) {
        lastRelease_ = {key.nativeScanCode(), key.timestamp()};
        return false;
    }
    const bool pairedWithRelease = key.nativeScanCode() != 0 &&
                                   key.nativeScanCode() == lastRelease_.scanCode &&
                                   key.timestamp() == lastRelease_.timestamp;
    return answers(key) && (key.isAutoRepeat() || pairedWithRelease);
}

} // namespace platform::qt
