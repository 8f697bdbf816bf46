#include "call_log.h"
#include "dialog/password_prompt.h"
#include "platform/foundation/bundle/bundle.h"
#include "platform/foundation/bundle/strings_table.h"
#include "platform/foundation/files/file_text.h"
#include "recording_toolkit.h"
#include "standins.h"
#include "wording/prompt_action.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Calls = std::vector<std::string>;

Calls runDialog(bool hint, const std::string& explanatoryText = "Why") {
    recording::resetToolkit();
    standin::offerHint() = hint;
    // The answer is already known when the prompt opens, so the hint is settled before the alert
    // runs; LateAnswer covers the other order.
    standin::scriptHintDecided(true);
    // Drops what was logged so far, so that the returned list starts with the prompt's own calls.
    takeCalls();
    showPasswordPrompt(explanatoryText);
    return takeCalls();
}

// "Why" is the default text of runDialog and must match it. The informative text is the entry at
// index 6, which ExplanatoryTextIsSetUnchanged reads by position, so an entry added before it
// shifts that test.
const Calls beforeTheHint{
    "Application#1 sharedApplication",
    "Application#1 setActivationPolicy(1)",
    "Application#1 finishLaunching",
    "Alert#1 init",
    "localizedText(Tamsel needs your password)",
    "Alert#1 setMessageText([Tamsel needs your password])",
    "Alert#1 setInformativeText(Why)",
    "Alert#1 setAlertStyle(1)",
    "localizedText(OK)",
    "Alert#1 addButtonWithTitle([OK]) -> Button#1",
    "~Button#1",
    "localizedText(Cancel)",
    "Alert#1 addButtonWithTitle([Cancel]) -> Button#2",
    "~Button#2",
    "SecureTextField#1 initWithFrame({0,0,300,24})",
    "localizedText(Password)",
    "SecureTextField#1 setPlaceholderString([Password])",
};

// The order matters: whether the hint applies is asked only once the answer is known.
const Calls decided{"isTouchIDHintDecided", "shouldOfferTouchIDHint"};

// Used both before the alert runs and while it runs, as the stack is built the same way. The
// frame's height is the field's 24, the spacing of 8 and the measured 30 of the hint: 62. The huge
// height passed to sizeThatFits is the largest double, which leaves the height open while the
// width stays at 300.
const Calls hintStack{
    "localizedText(You can use Touch ID for these prompts \u2014 turn it on in Tamsel Settings.)",
    "TextField#1 labelWithString([You can use Touch ID for these prompts \u2014 turn it on in "
    "Tamsel Settings.])",
    "Font smallSystemFontSize",
    "Font systemFontOfSize(11) -> Font#1",
    "TextField#1 setFont(Font#1)",
    "~Font#1",
    "Color secondaryLabelColor -> Color#1",
    "TextField#1 setTextColor(Color#1)",
    "~Color#1",
    "TextField#1 setLineBreakMode(0)",
    "TextField#1 setMaximumNumberOfLines(0)",
    "TextField#1 setPreferredMaxLayoutWidth(300)",
    "StackView#1 stackViewWithViews(SecureTextField#1,TextField#1)",
    "StackView#1 setOrientation(1)",
    "StackView#1 setAlignment(5)",
    "StackView#1 setSpacing(8)",
    "TextField#1 sizeThatFits(300,1.79769e+308)",
    "StackView#1 spacing",
    "StackView#1 setFrame({0,0,300,62})",
    "SecureTextField#1 widthAnchor -> Dimension#1",
    "Dimension#1 constraintEqualToConstant(300) -> Constraint#1",
    "Constraint#1 setActive(1)",
    "~Constraint#1",
    "~Dimension#1",
    "Alert#1 setAccessoryView(StackView#1)",
};

// The first responder and the activation must come before runModal, which returns only when the
// alert ends.
const Calls showing{
    "Alert#1 window -> Window#1",
    "Window#1 setInitialFirstResponder(SecureTextField#1)",
    "Application#1 activateIgnoringOtherApps(1)",
    "Alert#1 runModal",
};

// The alert logs once on entry and once on return, so calls made while it runs fall between the
// last entry of showing and the first one here.
const Calls answered{"Alert#1 runModal -> 1000", "SecureTextField#1 stringValue"};

// Takes whole lists, so that named fragments and lists written in place can be mixed.
Calls concat(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(DialogLayout, FieldAloneWithoutTheHint) {
    const Calls released{"~Window#1", "~Alert#1", "~SecureTextField#1", "~Application#1"};
    EXPECT_EQ(runDialog(false), concat({beforeTheHint,
                                        decided,
                                        {"Alert#1 setAccessoryView(SecureTextField#1)"},
                                        showing,
                                        answered,
                                        released}));
}

// The stack keeps its views and the alert its stack until the alert goes.
TEST(DialogLayout, FieldAndHintInAStackWithTheHint) {
    const Calls released{"~Window#1", "~TextField#1",       "~StackView#1",
                         "~Alert#1",  "~SecureTextField#1", "~Application#1"};
    EXPECT_EQ(runDialog(true),
              concat({beforeTheHint, decided, hintStack, showing, answered, released}));
}

// The fingerprint service has not answered when the dialog is ready: the
// dialog shows the field alone at once, and the hint, where it applies,
// joins the running alert when the answer comes, built as before.
struct LateAnswerCase {
    const char* name;
    bool answers; // while the alert runs
    bool hint;
    // What the log holds between the alert's start and its return; empty if no answer comes.
    Calls whileRunning;
    Calls released;
};

class LateAnswer : public testing::TestWithParam<LateAnswerCase> {};

TEST_P(LateAnswer, TheHintJoinsTheShownDialog) {
    recording::resetToolkit();
    standin::offerHint() = GetParam().hint;
    standin::scriptHintDecided(false);
    if (GetParam().answers) {
        // Delivers the answer from inside the running alert. Without this hook the alert ends with
        // the question still open.
        recording::toolkitScript().whileRunning = standin::decideHint;
    }
    takeCalls();
    showPasswordPrompt("Why");
    EXPECT_EQ(takeCalls(),
              concat({beforeTheHint,
                      {"isTouchIDHintDecided", "Alert#1 setAccessoryView(SecureTextField#1)",
                       "whenTouchIDHintDecided"},
                      showing,
                      GetParam().whileRunning,
                      answered,
                      GetParam().released}));
}

const Calls fieldReleased{"~Window#1", "~Alert#1", "~SecureTextField#1", "~Application#1"};
// The answer is first passed to the main thread, and only there is it asked whether the hint
// applies.
const Calls lateAnswer{"the hint is decided", "Application performOnMainThread",
                       "shouldOfferTouchIDHint"};

// In neverAnswers the hint would apply, so only the missing answer keeps it away. In
// hintDoesNotApply the question is asked, but nothing is built and the field stays the accessory
// view.
INSTANTIATE_TEST_SUITE_P(
    Dialog, LateAnswer,
    testing::Values(LateAnswerCase{"hintApplies",
                                   true,
                                   true,
                                   concat({lateAnswer, hintStack}),
                                   {"~Window#1", "~TextField#1", "~StackView#1", "~Alert#1",
                                    "~SecureTextField#1", "~Application#1"}},
                    LateAnswerCase{"hintDoesNotApply", true, false, lateAnswer, fieldReleased},
                    LateAnswerCase{"neverAnswers", false, true, {}, fieldReleased}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer that comes once the dialog has gone changes nothing.
TEST(LateAnswerAfterTheDialog, ChangesNothing) {
    recording::resetToolkit();
    // The hint would apply, so its absence at the end comes from the dialog being gone.
    standin::offerHint() = true;
    standin::scriptHintDecided(false);
    showPasswordPrompt("Why");
    // Discards the calls of the dialog itself, leaving only what the late answer causes.
    takeCalls();
    standin::decideHint();
    // Runs the task the answer queued. It must log nothing, not even the question whether to offer
    // the hint.
    recording::runMainThreadTasks();
    EXPECT_EQ(takeCalls(), (Calls{"the hint is decided", "Application performOnMainThread"}));
}

TEST(DialogLayout, StackHeightGrowsWithTheMeasuredHint) {
    recording::resetToolkit();
    // With the field and the spacing this makes 24 + 8 + 117.5 = 149.5; the half also shows that
    // the height is not rounded.
    recording::toolkitScript().hintHeight = 117.5;
    standin::offerHint() = true;
    standin::scriptHintDecided(true);
    takeCalls();
    showPasswordPrompt("Why");
    const Calls calls = takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StackView#1 setFrame({0,0,300,149.5})"),
              calls.end());
}

TEST(DialogLayout, ExplanatoryTextIsSetUnchanged) {
    // An empty text, one with outer spaces and a line break, and a very long one: trimming, a
    // default text or a length limit would each show.
    for (const std::string& text :
         std::vector<std::string>{"", "  [sudo] password for x:\n", std::string(100000, 'w')}) {
        const Calls calls = runDialog(false, text);
        EXPECT_EQ(calls.at(6), "Alert#1 setInformativeText(" + text + ")");
    }
}

struct AnswerCase {
    const char* name;
    platform::ModalResponse response;
    std::string fieldText;
    // None means the prompt was not confirmed, which differs from an empty string, a confirmed
    // empty password.
    std::optional<std::string> result;
};

class DialogAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(DialogAnswer, OnlyTheFirstButtonGivesTheFieldsText) {
    recording::resetToolkit();
    recording::toolkitScript().modalResponse = GetParam().response;
    recording::toolkitScript().fieldText = GetParam().fieldText;
    standin::offerHint() = false;
    standin::scriptHintDecided(true);
    EXPECT_EQ(showPasswordPrompt("Why"), GetParam().result);
    const Calls calls = takeCalls();
    // The returned value alone would not show a needless read, so the log is searched too: the
    // field's text is fetched only when it is returned.
    const bool read =
        std::find(calls.begin(), calls.end(), "SecureTextField#1 stringValue") != calls.end();
    EXPECT_EQ(read, GetParam().result.has_value());
}

// 1000 is the response of the first button and the only one that returns text. 1002 would belong
// to a third button, which the dialog does not add, and must count as a refusal like the rest.
INSTANTIATE_TEST_SUITE_P(
    Answers, DialogAnswer,
    testing::Values(AnswerCase{"ok", 1000, "hunter2", "hunter2"},
                    AnswerCase{"okEmpty", 1000, "", ""},
                    AnswerCase{"okKeepsSpaces", 1000, "  p \u00e4 ss  ", "  p \u00e4 ss  "},
                    AnswerCase{"cancel", 1001, "typed", std::nullopt},
                    AnswerCase{"aborted", platform::modalResponseAbort, "typed", std::nullopt},
                    AnswerCase{"thirdButton", 1002, "typed", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
