// The Qt toolkit in process on Qt's offscreen platform: the alert built as
// the password dialog builds it, answered by keys and clicks while its modal
// loop runs, and looked at through Qt and through its accessibility tree.
#include "platform/toolkit.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr ModalResponse secondButtonReturn = alertFirstButtonReturn + 1;
const std::string title = "Tamsel needs your password";
const std::string explanation = "Tamsel wants to install an update.";
const std::string hint = "You can use Touch ID for these prompts \u2014 turn it on in Tamsel "
                         "Settings.";

// One Qt application for the whole run, made as the program makes it.
class OffscreenQt : public testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = Application::sharedApplication();
        application_->setActivationPolicy(ApplicationActivationPolicy::accessory);
        application_->finishLaunching();
        application_->activateIgnoringOtherApps(true);
    }
    void TearDown() override { application_.reset(); }

  private:
    std::shared_ptr<Application> application_;
};

[[maybe_unused]] const auto* const offscreenQt = testing::AddGlobalTestEnvironment(new OffscreenQt);

struct Prompt {
    std::shared_ptr<Alert> alert;
    std::shared_ptr<SecureTextField> field;
};

// The alert as the password dialog builds it, with the hint under the field
// when there is one. Only the alert and the field are kept.
Prompt passwordPrompt(const std::string& informative, const std::optional<std::string>& hintText,
                      const std::vector<std::string>& buttons = {"OK", "Cancel"},
                      const std::string& message = title) {
    Prompt prompt{Alert::init(), SecureTextField::initWithFrame({{0, 0}, {300, 24}})};
    prompt.alert->setMessageText(message);
    prompt.alert->setInformativeText(informative);
    prompt.alert->setAlertStyle(AlertStyle::informational);
    for (const auto& button : buttons) {
        prompt.alert->addButtonWithTitle(button);
    }
    prompt.field->setPlaceholderString("Password");
    if (!hintText) {
        prompt.alert->setAccessoryView(prompt.field);
    } else {
        auto label = TextField::labelWithString(*hintText);
        label->setFont(Font::systemFontOfSize(Font::smallSystemFontSize()));
        label->setTextColor(Color::secondaryLabelColor());
        label->setLineBreakMode(LineBreakMode::byWordWrapping);
        label->setMaximumNumberOfLines(0);
        label->setPreferredMaxLayoutWidth(300);
        auto stack = StackView::stackViewWithViews({prompt.field, label});
        stack->setOrientation(UserInterfaceLayoutOrientation::vertical);
        stack->setAlignment(LayoutAttribute::leading);
        stack->setSpacing(8);
        const double height = label->sizeThatFits({300, DBL_MAX}).height;
        stack->setFrame({{0, 0}, {300, stack->spacing() + 24 + height}});
        prompt.field->widthAnchor()->constraintEqualToConstant(300)->setActive(true);
        prompt.alert->setAccessoryView(stack);
    }
    prompt.alert->window()->setInitialFirstResponder(prompt.field);
    return prompt;
}

QDialog* shownDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Runs the alert and acts on it from inside its modal loop once it is on
// screen. What the action leaves open is turned down, so a failing case ends.
ModalResponse runAndAct(Alert& alert, const std::function<void(QDialog&)>& act) {
    QTimer::singleShot(0, [&] {
        QDialog* dialog = shownDialog();
        if (dialog == nullptr) {
            ADD_FAILURE() << "runModal showed no dialog";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    return alert.runModal();
}

QString accessibleName(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

QPushButton* buttonNamed(QDialog& dialog, const QString& name) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (accessibleName(button) == name) {
            return button;
        }
    }
    return nullptr;
}

QLabel* labelShowing(QDialog& dialog, const std::string& text) {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == QString::fromStdString(text)) {
            return label;
        }
    }
    return nullptr;
}

// Types each character as a key press with that text, as a keyboard does.
void type(QWidget& widget, const QString& text) {
    for (const char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
    }
}

struct AccessibleNode {
    QAccessible::Role role;
    QString name;
    bool password;
    bool operator==(const AccessibleNode&) const = default;
};

void PrintTo(const AccessibleNode& node, std::ostream* out) {
    *out << "{role " << node.role << ", \"" << node.name.toStdString() << "\""
         << (node.password ? ", password" : "") << "}";
}

// The visible accessible objects under the interface, depth first.
void collectAccessible(QAccessibleInterface* interface, std::vector<AccessibleNode>& nodes) {
    for (int index = 0; index < interface->childCount(); ++index) {
        QAccessibleInterface* child = interface->child(index);
        if (child->state().invisible) {
            continue;
        }
        nodes.push_back(
            {child->role(), child->text(QAccessible::Name), bool(child->state().passwordEdit)});
        collectAccessible(child, nodes);
    }
}

TEST(QtApplication, QtSeesTheProgramsNameOnly) {
    EXPECT_EQ(QCoreApplication::arguments(), QStringList{"tamsel-askpass"});
    EXPECT_EQ(QCoreApplication::applicationName(), "tamsel-askpass");
}

TEST(QtAlert, ShowsTitleTextFieldAndButtonsFromTopToBottom) {
    auto prompt = passwordPrompt(explanation, std::nullopt);
    runAndAct(*prompt.alert, [](QDialog& dialog) {
        QLabel* message = labelShowing(dialog, title);
        QLabel* informative = labelShowing(dialog, explanation);
        auto* field = dialog.findChild<QLineEdit*>();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(message && informative && field && buttons);
        EXPECT_TRUE(message->font().bold());
        EXPECT_FALSE(informative->font().bold());
        EXPECT_LT(message->geometry().bottom(), informative->geometry().top());
        EXPECT_LT(informative->geometry().bottom(), field->geometry().top());
        EXPECT_LT(field->geometry().bottom(), buttons->geometry().top());
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->placeholderText(), "Password");
        EXPECT_TRUE(dialog.windowTitle().isEmpty());
    });
}

TEST(QtAlert, OkIsTheDefaultButtonAndCancelTurnsTheAlertDown) {
    auto prompt = passwordPrompt(explanation, std::nullopt);
    runAndAct(*prompt.alert, [](QDialog& dialog) {
        QPushButton* ok = buttonNamed(dialog, "OK");
        QPushButton* cancel = buttonNamed(dialog, "Cancel");
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(ok && cancel && buttons);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(cancel->isDefault());
        // The button box orders the buttons by these roles as the platform does.
        EXPECT_EQ(buttons->buttonRole(ok), QDialogButtonBox::AcceptRole);
        EXPECT_EQ(buttons->buttonRole(cancel), QDialogButtonBox::RejectRole);
    });
}

TEST(QtAlert, AScreenReaderFindsEveryPartByName) {
    auto prompt = passwordPrompt(explanation, hint);
    runAndAct(*prompt.alert, [](QDialog& dialog) {
        std::vector<AccessibleNode> nodes;
        collectAccessible(QAccessible::queryAccessibleInterface(&dialog), nodes);
        const std::vector<AccessibleNode> expected = {
            {QAccessible::StaticText, QString::fromStdString(title), false},
            {QAccessible::StaticText, QString::fromStdString(explanation), false},
            {QAccessible::EditableText, "Password", true},
            {QAccessible::StaticText, QString::fromStdString(hint), false},
            {QAccessible::PushButton, "OK", false},
            {QAccessible::PushButton, "Cancel", false},
        };
        for (const auto& node : expected) {
            EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end())
                << testing::PrintToString(node) << " missing from "
                << testing::PrintToString(nodes);
        }
    });
}

struct AnswerCase {
    const char* name;
    std::optional<QString> typed;
    std::function<void(QDialog&, QLineEdit&)> answer;
    ModalResponse response;
};

void PrintTo(const AnswerCase& answerCase, std::ostream* out) {
    *out << answerCase.name;
}

class QtAlertAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(QtAlertAnswers, GiveTheButtonsCodeAndTheFieldsTextExactly) {
    const auto& answerCase = GetParam();
    auto prompt = passwordPrompt(explanation, std::nullopt);
    const auto response = runAndAct(*prompt.alert, [&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        if (answerCase.typed) {
            type(*field, *answerCase.typed);
        }
        answerCase.answer(dialog, *field);
    });
    EXPECT_EQ(response, answerCase.response);
    EXPECT_EQ(prompt.field->stringValue(), answerCase.typed.value_or("").toStdString());
}

void pressReturn(QDialog&, QLineEdit& field) {
    QTest::keyClick(&field, Qt::Key_Return);
}

void clickButton(QDialog& dialog, const QString& name) {
    QPushButton* button = buttonNamed(dialog, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndClicks, QtAlertAnswers,
    testing::Values(
        AnswerCase{"ReturnAcceptsWithSpacesAndNonAscii",
                   QString::fromUtf8("  p\u00e4ss w\u00f6rd \u20ac\U0001F511 "), pressReturn,
                   alertFirstButtonReturn},
        AnswerCase{"ReturnOnAnEmptyFieldAccepts", std::nullopt, pressReturn,
                   alertFirstButtonReturn},
        AnswerCase{"OkClickedAccepts", "secret",
                   [](QDialog& dialog, QLineEdit&) { clickButton(dialog, "OK"); },
                   alertFirstButtonReturn},
        AnswerCase{"CancelClickedAnswersTheSecondButton", "secret",
                   [](QDialog& dialog, QLineEdit&) { clickButton(dialog, "Cancel"); },
                   secondButtonReturn},
        AnswerCase{"EscapeAborts", "secret",
                   [](QDialog&, QLineEdit& field) { QTest::keyClick(&field, Qt::Key_Escape); },
                   modalResponseAbort},
        AnswerCase{"ClosingTheWindowAborts", "secret",
                   [](QDialog& dialog, QLineEdit&) { dialog.close(); }, modalResponseAbort}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtAlert, ShowsEveryTextAsTypedWithoutMarkupOrMnemonics) {
    const std::string message = "<b>x</b> & y";
    const std::string informative = "<i>a</i> &amp; b & c";
    auto prompt = passwordPrompt(informative, std::nullopt, {"Q&A", "&Cancel"}, message);
    const auto response = runAndAct(*prompt.alert, [&](QDialog& dialog) {
        for (const auto& text : {message, informative}) {
            QLabel* label = labelShowing(dialog, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
            EXPECT_EQ(accessibleName(label), QString::fromStdString(text));
        }
        for (const QString name : {"Q&A", "&Cancel"}) {
            QPushButton* button = buttonNamed(dialog, name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << name.toStdString();
        }
        // Were "&A" or "&C" mnemonics, these would press a button.
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(response, modalResponseAbort);
}

struct LongTextCase {
    const char* name;
    std::string text;
    std::string message = title;
};

void PrintTo(const LongTextCase& textCase, std::ostream* out) {
    *out << textCase.name;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

class QtAlertLongText : public testing::TestWithParam<LongTextCase> {};

// The informative text as the alert shows it: a label or a scrolling view.
QWidget* informativeWidget(QDialog& dialog, const std::string& text) {
    if (auto* view = dialog.findChild<QPlainTextEdit*>()) {
        return view;
    }
    return labelShowing(dialog, text);
}

TEST_P(QtAlertLongText, WrapsWithinAReadableWidthAndTheScreen) {
    const auto& textCase = GetParam();
    auto prompt = passwordPrompt(textCase.text, std::nullopt, {"OK", "Cancel"}, textCase.message);
    runAndAct(*prompt.alert, [&](QDialog& dialog) {
        const QRect screen = dialog.screen()->availableGeometry();
        EXPECT_GE(dialog.width(), 300);
        EXPECT_LE(dialog.width(), 400);
        EXPECT_LE(dialog.height(), screen.height());
        QWidget* informative = informativeWidget(dialog, textCase.text);
        ASSERT_NE(informative, nullptr);
        if (auto* view = qobject_cast<QPlainTextEdit*>(informative)) {
            EXPECT_EQ(view->toPlainText(), QString::fromStdString(textCase.text));
            EXPECT_NE(view->wordWrapMode(), QTextOption::NoWrap);
        } else {
            // A label's lines must fit its width: a word wider than it would be cut off.
            const auto* label = static_cast<QLabel*>(informative);
            const QRect lines = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), QWIDGETSIZE_MAX), Qt::TextWordWrap, label->text());
            EXPECT_LE(lines.width(), label->width());
        }
        EXPECT_LE(informative->width(), dialog.width());
        auto* field = dialog.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(dialog.rect().contains(field->geometry()));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QtAlertLongText,
    testing::Values(
        LongTextCase{"Sentences", repeated("The quick brown fox jumps over the lazy dog. ", 20)},
        LongTextCase{"APathLongerThanALine", "Enter passphrase for key '" +
                                                 repeated("/deeply/nested/directory", 12) +
                                                 "/id_ed25519':"},
        LongTextCase{"AShortTextWithALongWord", "Host key " + repeated("Ab3", 60) + " changed."},
        LongTextCase{"OneWordWithoutSpaces", repeated("x", 3000)},
        LongTextCase{"ManyShortLines", repeated("line\n", 400)},
        LongTextCase{"ALongTitle", explanation, repeated("Tamsel needs your password. ", 16)},
        LongTextCase{"OneMegabyteOfWords", repeated("password prompt text ", 50000)},
        LongTextCase{"OneMegabyteWithoutSpaces", repeated("y", 1 << 20)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtAlert, WrapsASentenceOverSeveralLinesOfALabel) {
    const std::string sentence = repeated("The quick brown fox jumps over the lazy dog. ", 6);
    auto prompt = passwordPrompt(sentence, std::nullopt);
    runAndAct(*prompt.alert, [&](QDialog& dialog) {
        QLabel* label = labelShowing(dialog, sentence);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing());
        EXPECT_LE(label->width(), 400);
    });
}

class QtHintStack : public testing::TestWithParam<std::string> {};

TEST_P(QtHintStack, KeepsTheFieldAt300WithTheWholeHintWrappedUnderIt) {
    const std::string& hintText = GetParam();
    auto prompt = passwordPrompt(explanation, hintText);
    runAndAct(*prompt.alert, [&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        QLabel* label = labelShowing(dialog, hintText);
        ASSERT_TRUE(field && label);
        QWidget* stack = field->parentWidget();
        ASSERT_EQ(label->parentWidget(), stack);
        EXPECT_EQ(field->width(), 300);
        EXPECT_EQ(stack->width(), 300);
        EXPECT_GE(stack->height(), 32 + label->heightForWidth(300));
        EXPECT_GE(label->geometry().top(), field->geometry().bottom() + 8);
        // Wrapped at 300, as measured, and shown whole.
        EXPECT_GT(label->width(), 280);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->geometry().bottom(), stack->height());
        EXPECT_LT(label->font().pointSizeF(), QApplication::font().pointSizeF());
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  QApplication::palette().color(QPalette::PlaceholderText));
    });
}

INSTANTIATE_TEST_SUITE_P(Hints, QtHintStack, testing::Values(hint, repeated(hint + " ", 4)),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "TwoLines" : "ManyLines");
                         });

TEST(QtTextField, SizeThatFitsGrowsWithTheTextAtAFixedWidth) {
    std::vector<Size> sizes;
    for (const std::string& text : {hint, repeated(hint + " ", 3), repeated(hint + " ", 9)}) {
        auto label = TextField::labelWithString(text);
        label->setLineBreakMode(LineBreakMode::byWordWrapping);
        label->setMaximumNumberOfLines(0);
        label->setPreferredMaxLayoutWidth(300);
        sizes.push_back(label->sizeThatFits({300, DBL_MAX}));
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(sizes[i].width, 300) << i;
        EXPECT_GT(sizes[i].height, i == 0 ? 0 : sizes[i - 1].height) << i;
    }
}

TEST(QtTextField, ALineLimitCapsTheHeight) {
    auto label = TextField::labelWithString(repeated(hint + " ", 9));
    label->setLineBreakMode(LineBreakMode::byWordWrapping);
    label->setPreferredMaxLayoutWidth(300);
    const double unlimited = label->sizeThatFits({300, DBL_MAX}).height;
    label->setMaximumNumberOfLines(2);
    const double limited = label->sizeThatFits({300, DBL_MAX}).height;
    EXPECT_LT(limited, unlimited / 3);
    EXPECT_GT(limited, 0);
}

TEST(QtStackView, TheWidthConstraintHoldsTheFieldInAWiderStack) {
    auto alert = Alert::init();
    auto field = SecureTextField::initWithFrame({{0, 0}, {300, 24}});
    auto stack = StackView::stackViewWithViews({field, TextField::labelWithString(hint)});
    stack->setOrientation(UserInterfaceLayoutOrientation::vertical);
    stack->setFrame({{0, 0}, {420, 80}});
    field->widthAnchor()->constraintEqualToConstant(300)->setActive(true);
    alert->setAccessoryView(stack);
    runAndAct(*alert, [](QDialog& dialog) {
        auto* lineEdit = dialog.findChild<QLineEdit*>();
        ASSERT_NE(lineEdit, nullptr);
        EXPECT_EQ(lineEdit->width(), 300);
        EXPECT_GE(lineEdit->parentWidget()->width(), 420);
        EXPECT_GE(lineEdit->parentWidget()->height(), 80);
    });
}

class QtAlertFocus : public testing::TestWithParam<bool> {};

TEST_P(QtAlertFocus, TheFieldHasTheKeyboardAlsoWhenAnotherWindowWasActive) {
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    auto prompt = passwordPrompt(explanation, GetParam() ? std::optional(hint) : std::nullopt);
    runAndAct(*prompt.alert, [](QDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget(), dialog.findChild<QLineEdit*>());
    });
}

INSTANTIATE_TEST_SUITE_P(Layouts, QtAlertFocus, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FieldInHintStack" : "FieldAlone");
});

TEST(QtOwnership, TheFieldOutlivesTheAlertWhileHeld) {
    for (const bool withHint : {false, true}) {
        auto prompt = passwordPrompt(explanation, withHint ? std::optional(hint) : std::nullopt);
        runAndAct(*prompt.alert, [](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            type(*field, "kept");
            QTest::keyClick(field, Qt::Key_Return);
        });
        prompt.alert.reset();
        EXPECT_EQ(shownDialog(), nullptr);
        EXPECT_EQ(prompt.field->stringValue(), "kept") << withHint;
    }
}

TEST(QtOwnership, TheAlertKeepsTheViewsItWasGiven) {
    auto prompt = passwordPrompt(explanation, hint);
    prompt.field.reset();
    const auto response = runAndAct(*prompt.alert, [](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_NE(labelShowing(dialog, hint), nullptr);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(response, alertFirstButtonReturn);
}

constexpr quint32 lockMask = 0x2;

struct Key {
    QEvent::Type type;
    Qt::Key key;
    quint32 nativeModifiers;
};

struct CapsLockCase {
    const char* name;
    std::vector<Key> keys;
    bool signShown;
};

void PrintTo(const CapsLockCase& capsCase, std::ostream* out) {
    *out << capsCase.name;
}

class QtCapsLock : public testing::TestWithParam<CapsLockCase> {};

QToolButton* visibleSign(QLineEdit& field) {
    for (QToolButton* sign : field.findChildren<QToolButton*>()) {
        if (sign->isVisible()) {
            return sign;
        }
    }
    return nullptr;
}

TEST_P(QtCapsLock, TheFieldShowsASignWhileCapsLockIsOn) {
    const auto& capsCase = GetParam();
    auto prompt = passwordPrompt(explanation, std::nullopt);
    runAndAct(*prompt.alert, [&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        for (const Key& key : capsCase.keys) {
            QKeyEvent event(key.type, key.key, Qt::NoModifier, 0, 0, key.nativeModifiers);
            QApplication::sendEvent(field, &event);
        }
        QToolButton* sign = visibleSign(*field);
        EXPECT_EQ(sign != nullptr, capsCase.signShown);
        if (sign != nullptr) {
            EXPECT_EQ(accessibleName(sign), "Caps Lock is on");
        }
        EXPECT_EQ(accessibleName(field), "Password");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QtCapsLock,
    testing::Values(CapsLockCase{"NoKeyNoSign", {}, false},
                    CapsLockCase{"AKeyUnderLock", {{QEvent::KeyPress, Qt::Key_A, lockMask}}, true},
                    CapsLockCase{
                        "AKeyWithoutLockAfterOne",
                        {{QEvent::KeyPress, Qt::Key_A, lockMask}, {QEvent::KeyPress, Qt::Key_B, 0}},
                        false},
                    CapsLockCase{"PressingCapsLockTurnsItOn",
                                 {{QEvent::KeyPress, Qt::Key_CapsLock, 0},
                                  {QEvent::KeyRelease, Qt::Key_CapsLock, lockMask}},
                                 true},
                    CapsLockCase{"PressingCapsLockAgainTurnsItOff",
                                 {{QEvent::KeyPress, Qt::Key_CapsLock, 0},
                                  {QEvent::KeyRelease, Qt::Key_CapsLock, lockMask},
                                  {QEvent::KeyPress, Qt::Key_CapsLock, lockMask},
                                  {QEvent::KeyRelease, Qt::Key_CapsLock, lockMask}},
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
