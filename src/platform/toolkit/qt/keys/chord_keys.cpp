/*
 * Swaps a chord's key press for a copy with empty text, sent to the same widget in its place.
 */
#include "platform/toolkit/qt/keys/chord_keys.h"

#include <QApplication>
#include <QKeyEvent>

namespace platform::qt {
namespace {

// Shift is left out, so Shift+A still types.
constexpr Qt::KeyboardModifiers commandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool typesInAChord(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.modifiers() & commandModifiers) && !key.text().isEmpty();
}

} // namespace

void ChordKeyFilter::watch() {
    qApp->installEventFilter(this);
}

// Widgets only: a window hands its keys on to the focused widget, where the
// key is caught once.
bool ChordKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType() || !typesInAChord(*event)) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    QKeyEvent command(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                      key.nativeVirtualKey(), key.nativeModifiers(), QString(), key.isAutoRepeat(),
                      key.count(), key.device());
    // The copy passes this filter too, but its empty text fails typesInAChord, so it is not
    // replaced again.
    QApplication::sendEvent(watched, &command);
    // The original is stopped here, so it takes over the copy's accepted flag to show Qt whether
    // the command was taken.
    event->setAccepted(command.isAccepted());
    return true;
}

} // namespace platform::qt
