#include "platform/toolkit/qt/window/alert.h"

#include "platform/run/outcome.h"
#include "platform/toolkit/qt/desktop/application.h"
#include "platform/toolkit/qt/desktop/wayland_shell.h"
#include "platform/toolkit/qt/views/long_text.h"
#include "platform/toolkit/qt/window/alert_accessibility.h"
#include "platform/toolkit/qt/window/alert_icon.h"
#include "platform/toolkit/qt/window/placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace platform::qt {
namespace {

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
    // A fixed-size dialog: nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Titled by the application's name also where the dialog draws its own
    // title bar (Wayland without the compositor's frames): that bar shows
    // the window's title.
    setWindowTitle(QGuiApplication::applicationDisplayName());
    column.setSizeConstraint(QLayout::SetFixedSize);
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    texts.setSpacing(spacing);
    body.setSpacing(2 * spacing);
    row.setSpacing(2 * spacing);
    column.setSpacing(2 * spacing);
    showAlertIcon(*this, icon);
    QFont bold = message.font();
    bold.setBold(true);
    message.setFont(bold);
    message.setTextFormat(Qt::PlainText);
    message.setWordWrap(true);
    texts.addWidget(&message);
    body.addLayout(&texts);
    row.addWidget(&icon, 0, Qt::AlignTop);
    row.addLayout(&body);
    column.addLayout(&row);
    column.addWidget(&buttons);
    if (!compositorDrawsFrames()) {
        titleBar = addTitleBar(*this, column);
    }
}

void AlertDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel) && endedBy == nullptr) {
        endedBy = "Escape";
    }
    QDialog::keyPressEvent(event);
}

void AlertDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange && fontChanged) {
        fontChanged();
    }
}

void AlertDialog::closeEvent(QCloseEvent* event) {
    if (endedBy == nullptr) {
        endedBy = "window closed";
    }
    QDialog::closeEvent(event);
}

// Escape and closing answer as a button does, leaving the window up: the run
// ends right after. Hiding it would, with Qt 6.4 on Wayland, destroy the
// window's pending frame callback here while Qt's frame-callback thread may
// be destroying it too, and libwayland aborts on the reference dropped twice.
void AlertDialog::done(int result) {
    setResult(result);
    emit finished(result);
}

QtAlert::QtAlert() {
    QObject::connect(&dialog_->buttons, &QDialogButtonBox::clicked, &connections_,
                     [this](QAbstractButton* button) { answer(button); });
    // Escape and closing the window turn the dialog down through QDialog.
    QObject::connect(dialog_.get(), &QDialog::finished, &connections_,
                     [this](int result) { settle(result); });
    // A font that comes late: the texts wrap anew once every widget has it,
    // and the window takes the new size.
    dialog_->fontChanged = [this] {
        QMetaObject::invokeMethod(&connections_, [this] { fitTexts(); }, Qt::QueuedConnection);
    };
    QObject::connect(qApp, &QApplication::focusChanged, &connections_,
                     [this](QWidget* old, QWidget* now) {
                         // Not where Qt moves it from a widget being hidden.
                         const bool pushed = old != nullptr && !old->isVisible();
                         if (now != nullptr && dialog_->isAncestorOf(now) && !pushed) {
                             lastFocus_ = now;
                         }
                     });
}

QtAlert::~QtAlert() {
    dialog_->fontChanged = nullptr;
    dialog_.release()->deleteLater();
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
    const auto role =
        buttons_.empty() ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
    auto owned = std::make_unique<MnemonicButton>(mnemonics_.label(text));
    QPushButton* button = owned.get();
    dialog_->ownButtons.push_back(std::move(owned));
    dialog_->buttons.addButton(button, role);
    button->setAccessibleName(text);
    button->setDefault(buttons_.empty());
    buttons_.push_back(button);
    return std::make_shared<Button>();
}

// A view may take the field in while the window is not shown yet but the
// field was given the focus already: runModal waits for the window manager's
// answer about the frame in an event loop, where a late hint can join.
void QtAlert::setAccessoryView(std::shared_ptr<View> view) {
    if (dialog_->isVisible()) {
        replaceShownAccessory(std::move(view));
    } else {
        placeAccessory(std::move(view));
        keepFocus();
    }
}

void QtAlert::placeAccessory(std::shared_ptr<View> view) {
    std::optional<PlacedView>& accessory = dialog_->accessory;
    // A view that the new one took in (the field, into a stack) stays there.
    if (accessory && accessory->widget().parentWidget() != dialog_.get()) {
        accessory->leaveInPlace();
    }
    accessory.emplace(std::move(view)); // takes the earlier view out first
    dialog_->body.addWidget(&accessory->widget());
}

// The new view (a stack that took the field in) shows where the old one
// was, and the window grows to hold it at once. Taking the field in took the
// focus from it; it comes back without a word to screen readers, which are
// told of the new label as news, once.
void QtAlert::replaceShownAccessory(std::shared_ptr<View> view) {
    {
        const QuietFocusChanges quiet;
        placeAccessory(std::move(view));
        tellAsNews(dialog_->accessory->widget());
        dialog_->accessory->widget().show();
        fitTexts();
        dialog_->column.activate();
        keepFocus();
    }
    describeAlert(*dialog_, informativeText_);
}

std::shared_ptr<Window> QtAlert::window() {
    return std::make_shared<QtWindow>(shared_from_this());
}

ModalResponse QtAlert::runModal() {
    // An earlier alert's window, left up when it was released, goes first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    response_.reset();
    dialog_->endedBy = nullptr;
    QtApplication::instance().look().settleBeforeShowing();
    fitTexts();
    describeAlert(*dialog_, informativeText_);
    if (const auto view = firstResponder_.lock()) {
        widgetOf(view).setFocus(Qt::OtherFocusReason);
    }
    dialog_->setWindowModality(Qt::ApplicationModal);
    placeInTheMiddle(*dialog_);
    answerKeys_.watch();
    chordKeys_.watch();
    keyboardGrab_.watch();
    front_.show(QtApplication::instance().activates());
    placeAsDialog(*dialog_);
    // The dialog's own loop, which QDialog::exec would end by hiding the
    // window first.
    QEventLoop loop;
    modalLoop_ = &loop;
    if (!response_) {
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop_ = nullptr;
    // Without an answer, the application's loops were all told to end.
    const int answer = response_.value_or(modalResponseAbort);
    const bool isButton = answer >= alertFirstButtonReturn &&
                          answer < alertFirstButtonReturn + static_cast<int>(buttons_.size());
    if (answer != alertFirstButtonReturn) {
        noteCancelReason(dialog_->endedBy != nullptr ? dialog_->endedBy : "dialog closed");
    }
    return isButton ? answer : modalResponseAbort;
}

// Where the focus was last in the dialog; before its window was active,
// nothing had it, and the field that was to have it still is.
QWidget* QtAlert::focusToKeep() const {
    if (lastFocus_) {
        return lastFocus_;
    }
    const std::shared_ptr<View> responder = firstResponder_.lock();
    return responder ? &widgetOf(responder) : nullptr;
}

// Taking the field into a stack took the focus from it, shown or not.
void QtAlert::keepFocus() {
    QWidget* focus = focusToKeep();
    if (focus != nullptr && focus->isVisibleTo(dialog_.get())) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

// A button answers at once, leaving the window as it is (see ~QtAlert).
void QtAlert::answer(QAbstractButton* button) {
    const auto found = std::find(buttons_.begin(), buttons_.end(), button);
    if (found == buttons_.end()) {
        return;
    }
    if (found != buttons_.begin() && dialog_->endedBy == nullptr) {
        dialog_->endedBy = "Cancel button";
    }
    settle(alertFirstButtonReturn + int(found - buttons_.begin()));
}

void QtAlert::settle(int response) {
    if (response_) {
        return;
    }
    response_ = response;
    if (modalLoop_ != nullptr) {
        modalLoop_->quit();
    }
}

// The texts wrap at the width of the accessory view, or the readable
// minimum, whichever is wider.
void QtAlert::fitTexts() {
    int width = minimumTextWidth;
    if (dialog_->accessory) {
        const QWidget& accessory = dialog_->accessory->widget();
        width = std::max({width, accessory.minimumWidth(), accessory.sizeHint().width()});
    }
    dialog_->message.setFixedWidth(width);
    if (dialog_->informative) {
        fitTextWidth(*dialog_->informative, informativeText_, width);
    }
}

} // namespace platform::qt

namespace platform {

std::shared_ptr<Alert> Alert::init() {
    qt::ensureApplication();
    qt::tellAlertsModal();
    return std::make_shared<qt::QtAlert>();
}

} // namespace platform
