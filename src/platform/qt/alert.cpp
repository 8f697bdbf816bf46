/*
 * Runs a modal question on a Qt dialog. Texts, buttons and an accessory view are put in place
 * first; runModal then fits the widths, shows the dialog and blocks until it ends. A click passes
 * through answer(), which ends the dialog with a code made from the button's position in buttons_,
 * and runModal hands that code back.
 */
#include "platform/qt/alert.h"

#include "platform/qt/alert_accessibility.h"
#include "platform/qt/application.h"
#include "platform/qt/long_text.h"

#include <QStyle>

#include <algorithm>

namespace platform::qt {
namespace {

// Qt takes a single "&" in a button's text as a shortcut marker, so "Save & Quit" must be passed
// as "Save && Quit".
QString mnemonicFree(QString title) {
    return title.replace(u'&', QStringLiteral("&&"));
}

// Shares ownership of the alert, so a window handle kept by the caller keeps the alert alive too.
class QtWindow final : public Window {
  public:
    explicit QtWindow(std::shared_ptr<QtAlert> alert) : alert_(std::move(alert)) {}

    void setInitialFirstResponder(std::shared_ptr<View> view) override {
        alert_->setInitialFirstResponder(std::move(view));
    }

  private:
    std::shared_ptr<QtAlert> alert_;
};

} // namespace

AlertDialog::AlertDialog() {
    // Holds the dialog at its layout's size hint, so it follows the fitted texts and can't be
    // resized by hand.
    column.setSizeConstraint(QLayout::SetFixedSize);
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    texts.setSpacing(spacing);
    column.setSpacing(2 * spacing);
    QFont bold = message.font();
    bold.setBold(true);
    message.setFont(bold);
    // Without this Qt would guess the format and could render markup in the message.
    message.setTextFormat(Qt::PlainText);
    message.setWordWrap(true);
    texts.addWidget(&message);
    column.addLayout(&texts);
    column.addWidget(&buttons);
}

QtAlert::QtAlert() {
    QObject::connect(&dialog_->buttons, &QDialogButtonBox::clicked, dialog_.get(),
                     [this](QAbstractButton* button) { answer(button); });
}

void QtAlert::setMessageText(const std::string& text) {
    dialog_->message.setText(qtText(text));
    // A screen reader names the window by it, as the window has no title.
    dialog_->setAccessibleName(dialog_->message.text());
}

void QtAlert::setInformativeText(const std::string& text) {
    informativeText_ = qtText(text);
    dialog_->informative = informativeTextWidget(informativeText_, *dialog_);
    // Placed first: shown while it has no parent, it would flash up as a
    // window of its own.
    dialog_->texts.addWidget(dialog_->informative.get());
    dialog_->informative->setVisible(!informativeText_.isEmpty());
}

std::shared_ptr<Button> QtAlert::addButtonWithTitle(const std::string& title) {
    const QString text = qtText(title);
    // The first button added accepts and is the default; later ones reject.
    const auto role =
        buttons_.empty() ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
    QPushButton* button = dialog_->buttons.addButton(mnemonicFree(text), role);
    button->setAccessibleName(text);
    button->setDefault(buttons_.empty());
    buttons_.push_back(button);
    return std::make_shared<Button>();
}

void QtAlert::setAccessoryView(std::shared_ptr<View> view) {
    accessory_.reset();
    accessory_.emplace(std::move(view));
    // Taking the button box's own index puts the view between the texts and the buttons.
    dialog_->column.insertWidget(dialog_->column.indexOf(&dialog_->buttons), &accessory_->widget());
}

std::shared_ptr<Window> QtAlert::window() {
    return std::make_shared<QtWindow>(shared_from_this());
}

ModalResponse QtAlert::runModal() {
    fitTexts();
    describeAlert(*dialog_, informativeText_);
    // A view that is already gone leaves the initial focus to Qt.
    if (const auto view = firstResponder_.lock()) {
        widgetOf(view).setFocus(Qt::OtherFocusReason);
    }
    dialog_->setWindowModality(Qt::ApplicationModal);
    answerKeys_.watch();
    keyboardGrab_.watch();
    dialog_->show();
    if (QtApplication::instance().activates()) {
        QtApplication::bringToFront(*dialog_);
    }
    const int answer = dialog_->exec();
    // With two buttons, only alertFirstButtonReturn and the value after it pass; another result,
    // such as the one from a rejected dialog, becomes modalResponseAbort.
    const bool isButton = answer >= alertFirstButtonReturn &&
                          answer < alertFirstButtonReturn + static_cast<int>(buttons_.size());
    return isButton ? answer : modalResponseAbort;
}

void QtAlert::answer(QAbstractButton* button) {
    // The order of adding sets the code: the second button gives alertFirstButtonReturn + 1.
    const auto found = std::find(buttons_.begin(), buttons_.end(), button);
    if (found != buttons_.end()) {
        dialog_->done(alertFirstButtonReturn + int(found - buttons_.begin()));
    }
}

// The texts wrap at the width of the accessory view, or the readable
// minimum, whichever is wider.
void QtAlert::fitTexts() {
    int width = minimumTextWidth;
    if (accessory_) {
        const QWidget& accessory = accessory_->widget();
        width = std::max({width, accessory.minimumWidth(), accessory.sizeHint().width()});
    }
    dialog_->message.setFixedWidth(width);
    if (dialog_->informative) {
        fitTextWidth(*dialog_->informative, informativeText_, width);
    }
}

} // namespace platform::qt

namespace platform {

// The application comes first because Qt widgets can't be built without one. The alert must be
// owned by a shared_ptr, since window() calls shared_from_this().
std::shared_ptr<Alert> Alert::init() {
    qt::ensureApplication();
    qt::tellAlertsModal();
    return std::make_shared<qt::QtAlert>();
}

} // namespace platform
