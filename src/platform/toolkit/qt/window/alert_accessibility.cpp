#include "platform/toolkit/qt/window/alert_accessibility.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <utility>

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

// A label that joins the alert while it shows is news to a screen reader
// user, who would not hear of it otherwise: screen readers announce a
// notification as it shows, and say nothing of a label that does (nor, with
// Qt 6.4, of a changed description, which Qt tells them as an object, not
// as a text).
const char* const newsProperty = "tamselNews";

class NewsAccessible final : public QAccessibleWidget {
  public:
    explicit NewsAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* alertInterface(const QString&, QObject* object) {
    if (auto* dialog = dynamic_cast<AlertDialog*>(object)) {
        return new ModalDialogAccessible(dialog);
    }
    auto* label = qobject_cast<QLabel*>(object);
    if (label != nullptr && label->property(newsProperty).toBool()) {
        return new NewsAccessible(label);
    }
    return nullptr;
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

// While an AccessibilityFilter lives, each event that Qt tells screen
// readers goes through its test, and those of the filters around it, and
// on to the handler from before the outermost if it passes them all.
using EventTest = bool (*)(const QAccessibleEvent& event);

class AccessibilityFilter {
  public:
    explicit AccessibilityFilter(EventTest test)
        : test_(test), outer_(std::exchange(current_, this)),
          handler_(QAccessible::installUpdateHandler(filter)) {}
    ~AccessibilityFilter() {
        QAccessible::installUpdateHandler(handler_);
        current_ = outer_;
    }
    AccessibilityFilter(const AccessibilityFilter&) = delete;
    AccessibilityFilter& operator=(const AccessibilityFilter&) = delete;

  private:
    static void filter(QAccessibleEvent* event) {
        const AccessibilityFilter* outermost = current_;
        for (const AccessibilityFilter* each = current_; each != nullptr; each = each->outer_) {
            if (!each->test_(*event)) {
                return;
            }
            outermost = each;
        }
        QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(outermost->handler_);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(self);
    }

    static inline AccessibilityFilter* current_ = nullptr;
    EventTest test_;
    AccessibilityFilter* outer_;
    QAccessible::UpdateHandler handler_;
};

} // namespace

struct QuietFocusChanges::Filter {
    AccessibilityFilter filter{
        [](const QAccessibleEvent& event) { return event.type() != QAccessible::Focus; }};
};

QuietFocusChanges::QuietFocusChanges() : filter_(std::make_unique<Filter>()) {}

QuietFocusChanges::~QuietFocusChanges() = default;

void tellAsNews(QWidget& view) {
    for (QLabel* label : view.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->setProperty(newsProperty, true);
        // Made already, as a plain label, when its text was set.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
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
