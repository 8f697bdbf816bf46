/*
 * Builds a modal alert around a password field and blocks until it closes. Its accessory view is
 * the field with the Touch ID hint under it when the hint is already decided and wanted, else the
 * field alone. While the decision is open, a callback registered before the modal loop starts can
 * replace the plain field with the same stack, built around the same field. The field's text is
 * read only after OK.
 */
#include "dialog/password_prompt.h"

#include "dialog/touch_id.h"
#include "localization/app_language.h"
#include "platform/toolkit/toolkit.h"

#include <limits>

using namespace platform;

namespace {

constexpr double contentWidth = 300;
constexpr double fieldHeight = 24;
constexpr double stackSpacing = 8;
const std::string hintText =
    "You can use Touch ID for these prompts \u2014 turn it on in Tamsel Settings.";

// The field with the hint under it, as one view of the alert.
std::shared_ptr<StackView> hintStack(const std::shared_ptr<SecureTextField>& passwordField) {
    auto hintLabel = TextField::labelWithString(localizedText(hintText));
    hintLabel->setFont(Font::systemFontOfSize(Font::smallSystemFontSize()));
    hintLabel->setTextColor(Color::secondaryLabelColor());
    hintLabel->setLineBreakMode(LineBreakMode::byWordWrapping);
    hintLabel->setMaximumNumberOfLines(0);
    hintLabel->setPreferredMaxLayoutWidth(contentWidth);

    auto stack = StackView::stackViewWithViews({passwordField, hintLabel});
    stack->setOrientation(UserInterfaceLayoutOrientation::vertical);
    stack->setAlignment(LayoutAttribute::leading);
    stack->setSpacing(stackSpacing);

    // The hint wraps, so its height depends on the translated text and is measured at the full
    // width with no height limit. A hint 28 high gives a stack of 8 + 24 + 28 = 60.
    const double hintHeight =
        hintLabel->sizeThatFits({contentWidth, std::numeric_limits<double>::max()}).height;
    const double spacing = stack->spacing();
    stack->setFrame({{0, 0}, {contentWidth, (spacing + fieldHeight) + hintHeight}});

    passwordField->widthAnchor()->constraintEqualToConstant(contentWidth)->setActive(true);
    return stack;
}

// The Linux addition to the steps below: the fingerprint service may answer
// only once the dialog shows, and then the hint joins it, built as it would
// have been, in the field's place. The dialog may be gone by then.
void offerTheHintWhenDecided(const std::shared_ptr<Alert>& alert,
                             const std::shared_ptr<SecureTextField>& passwordField) {
    // The callback can outlive the dialog. Owning pointers here would keep the alert, and the
    // field with the typed password, alive after showPasswordPrompt has let go of them.
    whenTouchIDHintDecided([alert = std::weak_ptr(alert), field = std::weak_ptr(passwordField)] {
        // The answer may come in on the query's own thread, so the pointers are locked and the
        // views touched only on the main thread.
        Application::performOnMainThread([alert, field] {
            const auto shownAlert = alert.lock();
            const auto shownField = field.lock();
            // Decided does not mean wanted: the reader may be unusable, or sudo may already be set
            // up for it.
            if (shownAlert && shownField && shouldOfferTouchIDHint()) {
                shownAlert->setAccessoryView(hintStack(shownField));
            }
        });
    });
}

} // namespace

std::optional<std::string> showPasswordPrompt(const std::string& explanatoryText) {
    auto application = Application::sharedApplication();
    application->setActivationPolicy(ApplicationActivationPolicy::accessory);
    application->finishLaunching();

    auto alert = Alert::init();
    alert->setMessageText(localizedText("Tamsel needs your password"));
    alert->setInformativeText(explanatoryText);
    alert->setAlertStyle(AlertStyle::informational);
    alert->addButtonWithTitle(localizedText("OK"));
    alert->addButtonWithTitle(localizedText("Cancel"));

    auto passwordField = SecureTextField::initWithFrame({{0, 0}, {contentWidth, fieldHeight}});
    passwordField->setPlaceholderString(localizedText("Password"));

    // Asked once and kept for both tests below. If it were asked again and the answer came in
    // between, the first test would show the plain field and the second would register no
    // callback, so the hint would be lost.
    const bool hintDecided = isTouchIDHintDecided();
    if (hintDecided && shouldOfferTouchIDHint()) {
        alert->setAccessoryView(hintStack(passwordField));
    } else {
        alert->setAccessoryView(passwordField);
    }
    if (!hintDecided) {
        offerTheHintWhenDecided(alert, passwordField);
    }

    alert->window()->setInitialFirstResponder(passwordField);
    application->activateIgnoringOtherApps(true);

    std::optional<std::string> result;
    // OK with an empty field gives an empty string, which callers can tell from the empty optional
    // of a cancelled dialog.
    if (alert->runModal() == alertFirstButtonReturn) {
        result = passwordField->stringValue();
    }
    alert.reset();
    passwordField.reset();
    application.reset();
    return result;
}
