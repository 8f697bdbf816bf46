/*
 * Replaces the text in accessibility events of password fields with mask characters before they
 * are passed on. maskPasswordTextEvents puts tellMasked in front of the handler found there, which
 * previousHandler keeps. tellMasked builds a masked copy of each text change, and handOn delivers
 * that copy or an untouched event.
 */
#include "platform/toolkit/qt/field/masked_accessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

namespace platform::qt {
namespace {

QAccessible::UpdateHandler previousHandler = nullptr;

void tellMasked(QAccessibleEvent* event);

// Hands the event on as if no handler of ours were installed.
void handOn(QAccessibleEvent* event) {
    // With tellMasked still installed, updateAccessibility would call it again without end. It is
    // put back right after the delivery.
    QAccessible::installUpdateHandler(previousHandler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellMasked);
}

const QLineEdit* passwordField(const QAccessibleEvent& event) {
    const auto* field = qobject_cast<const QLineEdit*>(event.object());
    // Every echo mode but Normal counts, including the one that shows text during editing.
    return field != nullptr && field->echoMode() != QLineEdit::Normal ? field : nullptr;
}

QString masked(const QLineEdit& field, const QString& text) {
    const int mask =
        field.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &field);
    // One mask character for each UTF-16 unit, so lengths and positions still fit the field: "abc"
    // becomes three.
    return QString(text.size(), QChar(mask));
}

void tellMasked(QAccessibleEvent* event) {
    const QLineEdit* field = passwordField(*event);
    if (field == nullptr) {
        handOn(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto& change = static_cast<const QAccessibleTextInsertEvent&>(*event);
        QAccessibleTextInsertEvent told(event->object(), change.changePosition(),
                                        masked(*field, change.textInserted()));
        // The copy goes out in place of the original, which still holds the typed text.
        handOn(&told);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto& change = static_cast<const QAccessibleTextRemoveEvent&>(*event);
        QAccessibleTextRemoveEvent told(event->object(), change.changePosition(),
                                        masked(*field, change.textRemoved()));
        handOn(&told);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto& change = static_cast<const QAccessibleTextUpdateEvent&>(*event);
        QAccessibleTextUpdateEvent told(event->object(), change.changePosition(),
                                        masked(*field, change.textRemoved()),
                                        masked(*field, change.textInserted()));
        handOn(&told);
        return;
    }
    default:
        handOn(event);
    }
}

} // namespace

// The static runs the installation once. A second one would store tellMasked as its own
// predecessor, and handOn would then recurse without end.
void maskPasswordTextEvents() {
    static const bool installed = [] {
        previousHandler = QAccessible::installUpdateHandler(tellMasked);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace platform::qt
