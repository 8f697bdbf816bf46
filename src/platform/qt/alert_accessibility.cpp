#include "platform/qt/alert_accessibility.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace platform::qt {
namespace {

// A screen reader speaks a description whole when the window opens: a long
// text is told up to here, cut after a word, and read whole in its view.
constexpr qsizetype describedLength = 1000;

class ModalDialogAccessible final : public QAccessibleWidget {
  public:
    explicit ModalDialogAccessible(QWidget* dialog)
        : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->windowModality() != Qt::NonModal;
        return state;
    }
};

QAccessibleInterface* alertInterface(const QString&, QObject* object) {
    auto* dialog = dynamic_cast<AlertDialog*>(object);
    return dialog != nullptr ? new ModalDialogAccessible(dialog) : nullptr;
}

QString told(const QString& text) {
    if (text.size() <= describedLength) {
        return text;
    }
    const qsizetype space = text.lastIndexOf(u' ', describedLength);
    return text.left(space > 0 ? space : describedLength) + QChar(0x2026);
}

QStringList labelTexts(const QWidget& view) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

// The handler that Qt had, which passes every other event on.
QAccessible::UpdateHandler outerHandler = nullptr;

void dropFocusChanges(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus) {
        return;
    }
    QAccessible::UpdateHandler quiet = QAccessible::installUpdateHandler(outerHandler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(quiet);
}

} // namespace

QuietFocusChanges::QuietFocusChanges() : previous_(QAccessible::installUpdateHandler(dropFocusChanges)) {
    outerHandler = previous_;
}

QuietFocusChanges::~QuietFocusChanges() {
    QAccessible::installUpdateHandler(previous_);
}

void tellAlertsModal() {
    static const bool installed = [] {
        QAccessible::installFactory(alertInterface);
        return true;
    }();
    static_cast<void>(installed);
}

void describeAlert(AlertDialog& dialog, const QString& informativeText) {
    const QString about = told(informativeText);
    // A label in the dialog is read with it already; a scrolling view is not.
    if (auto* view = qobject_cast<QPlainTextEdit*>(dialog.informative.get())) {
        dialog.setAccessibleDescription(about);
        view->setAccessibleName(dialog.message.text());
    }
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        QStringList parts{about};
        if (const QWidget* beside = field->parentWidget(); beside != &dialog) {
            parts += labelTexts(*beside);
        }
        parts.removeAll(QString());
        field->setAccessibleDescription(parts.join(u'\n'));
    }
    // Qt tells a widget's parts in the order they were made, and the buttons
    // are made first.
    dialog.buttons.raise();
}

} // namespace platform::qt
