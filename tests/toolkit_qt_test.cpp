// The password dialog on the Qt toolkit, in process on Qt's offscreen
// platform: the program's own dialog, answered by keys and clicks while its
// modal loop runs, and looked at through Qt and through its accessibility
// tree. The hint decision and the text lookup are stand-ins; texts show as
// "[key]" unless a test scripts them.
#include "call_log.h"
#include "dialog/password_prompt.h"
#include "platform/bundle.h"
#include "platform/file_text.h"
#include "platform/qt/palette.h"
#include "platform/strings_table.h"
#include "platform/toolkit.h"
#include "standins.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;

const std::string title = "[Tamsel needs your password]";
const std::string explanation = "Tamsel wants to install an update.";
// The key without brackets serves to script another hint text; it has to match the key that the
// program looks up, character for character.
const std::string hintKey = "You can use Touch ID for these prompts \u2014 turn it on in Tamsel "
                            "Settings.";
const std::string hint = "[" + hintKey + "]";

// One Qt application for the whole run, made as the program makes it.
class OffscreenQt : public testing::Environment {
  public:
    // Runs once before the first test. The platform has to be chosen before the application object
    // exists, since Qt reads the variable while it constructs that object.
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Application::sharedApplication();
    }
};

// The initializer registers the environment before main runs, and GoogleTest then owns and deletes
// it. Nothing reads the pointer, hence the attribute.
[[maybe_unused]] const auto* const offscreenQt = testing::AddGlobalTestEnvironment(new OffscreenQt);

// Every case starts without a hint and with the stand-in's own texts.
class QtDialog : public testing::Test {
  protected:
    void SetUp() override {
        standin::offerHint() = false;
        standin::translations().clear();
        takeCalls();
    }
};

// Adds a parameter to the fixture above, whose SetUp then runs before each parameter's case as
// well.
template <typename Case>
class QtDialogCases : public QtDialog, public testing::WithParamInterface<Case> {};

// The first visible dialog among the top-level windows, or null. Dialogs that exist but are hidden
// do not count, so this also tells whether one has closed.
QDialog* shownDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

using Action = std::function<void(QDialog&)>;

// Acts on the dialog from inside its modal loop once it is on screen. What
// the action leaves open is turned down, so a failing case ends.
void actOnceShown(const Action& act) {
    // A zero timer fires as soon as an event loop runs, which here is the dialog's modal loop. It
    // must therefore be set before the call that opens the dialog. The action is copied into the
    // timer's function, so it does not depend on the caller's reference.
    QTimer::singleShot(0, [act] {
        QDialog* dialog = shownDialog();
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog was shown";
            return;
        }
        // Handles events until the window is exposed or the wait times out. The action runs in
        // both cases, and a timeout is recorded as a failure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        act(*dialog);
        // An ASSERT that fails inside the action only leaves the action, so control still gets
        // here and the modal loop can end.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

// The program's dialog, with or without the hint.
std::optional<std::string> runPrompt(const std::string& explanatoryText, bool withHint,
                                     const Action& act) {
    // Set before the dialog is built, since it decides whether there is a hint. The result is the
    // password, or nothing when the dialog is turned down.
    standin::offerHint() = withHint;
    actOnceShown(act);
    return showPasswordPrompt(explanatoryText);
}

// For alerts that a test builds from the toolkit's own pieces, without the program's prompt code.
// The alert must outlive the call.
ModalResponse runAlert(Alert& alert, const Action& act) {
    actOnceShown(act);
    return alert.runModal();
}

// The object must be one that Qt has an accessible interface for, as it has for widgets; the
// pointer is used without a check.
QString accessibleName(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

// Searches by accessible name because text() holds Qt's escapes: a button that reads "Q&A" without
// a mnemonic has "Q&&A" there.
QPushButton* buttonNamed(QDialog& dialog, const QString& name) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (accessibleName(button) == name) {
            return button;
        }
    }
    return nullptr;
}

// The whole text has to match, not a part of it. The result is null when no label matches, so
// callers check it before use.
QLabel* labelShowing(QDialog& dialog, const std::string& text) {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Compared as UTF-8: QString::fromStdString would drop a leading U+FEFF.
        if (label->text().toStdString() == text) {
            return label;
        }
    }
    return nullptr;
}

// The dialog's field; a failure, and a field of no dialog's, when there is none.
QLineEdit& passwordField(QDialog& dialog) {
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        return *field;
    }
    ADD_FAILURE() << "the dialog has no password field";
    // Made on the first failure, when the application already exists, as a widget needs. It lets
    // the caller go on with a valid reference after the failure is recorded.
    static QLineEdit none;
    return none;
}

// Types each character as a key press with that text, as a keyboard does.
void type(QWidget& widget, const QString& text) {
    // Goes by code points, not QChars: U+1F511 takes two QChars in UTF-16 but must arrive as one
    // key press with both. The key itself is Qt::Key_unknown, so the field has only the event's
    // text to go by.
    for (const char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
    }
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// What a screen reader would learn about one object. The defaulted comparison lets std::find look
// for an exact match of all three values.
struct AccessibleNode {
    QAccessible::Role role;
    QString name;
    bool password;
    bool operator==(const AccessibleNode&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages, also for the elements
// of a vector.
void PrintTo(const AccessibleNode& node, std::ostream* out) {
    *out << "{role " << node.role << ", \"" << node.name.toStdString() << "\""
         << (node.password ? ", password" : "") << "}";
}

// The visible accessible objects under the interface, depth first.
void collectAccessible(QAccessibleInterface* interface, std::vector<AccessibleNode>& nodes) {
    for (int index = 0; index < interface->childCount(); ++index) {
        QAccessibleInterface* child = interface->child(index);
        if (child->state().invisible) {
            // Skips the object together with everything below it, so a visible child of an
            // invisible parent is not listed.
            continue;
        }
        // The state flag is a bit-field of a wider integer type; the explicit bool avoids a
        // narrowing conversion, which braces do not allow.
        nodes.push_back(
            {child->role(), child->text(QAccessible::Name), bool(child->state().passwordEdit)});
        collectAccessible(child, nodes);
    }
}

// --- The application ---------------------------------------------------------------------

TEST(QtApplication, QtSeesTheProgramsNameOnly) {
    // The list has one entry, so the test program's own arguments, such as GoogleTest's filters,
    // do not reach Qt.
    EXPECT_EQ(QCoreApplication::arguments(), QStringList{"tamsel-askpass"});
    EXPECT_EQ(QCoreApplication::applicationName(), "tamsel-askpass");
}

// --- What the dialog shows ------------------------------------------------------------------

TEST_F(QtDialog, ShowsTitleTextFieldAndButtonsFromTopToBottom) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QLabel* message = labelShowing(dialog, title);
        QLabel* informative = labelShowing(dialog, explanation);
        QLineEdit& field = passwordField(dialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // The pointers are used right below, so a missing part ends the action here; actOnceShown
        // then closes the dialog.
        ASSERT_TRUE(message && informative && buttons);
        EXPECT_TRUE(message->font().bold());
        EXPECT_FALSE(informative->font().bold());
        // geometry() is relative to the parent widget, so these comparisons need parts with a
        // common parent. With a hint the field sits in a stack of its own and could not be
        // compared this way.
        EXPECT_LT(message->geometry().bottom(), informative->geometry().top());
        EXPECT_LT(informative->geometry().bottom(), field.geometry().top());
        EXPECT_LT(field.geometry().bottom(), buttons->geometry().top());
        EXPECT_EQ(field.echoMode(), QLineEdit::Password);
        EXPECT_EQ(field.placeholderText(), "[Password]");
        EXPECT_TRUE(dialog.windowTitle().isEmpty());
    });
}

TEST_F(QtDialog, OkIsTheDefaultButtonAndCancelTurnsTheDialogDown) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QPushButton* ok = buttonNamed(dialog, "[OK]");
        QPushButton* cancel = buttonNamed(dialog, "[Cancel]");
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(ok && cancel && buttons);
        // The default button is the one that Return presses while the focus is in the field, so
        // this belongs with the answer cases further down.
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(cancel->isDefault());
        // The button box orders the buttons by these roles as the platform does.
        EXPECT_EQ(buttons->buttonRole(ok), QDialogButtonBox::AcceptRole);
        EXPECT_EQ(buttons->buttonRole(cancel), QDialogButtonBox::RejectRole);
    });
}

TEST_F(QtDialog, AScreenReaderFindsEveryPartByName) {
    runPrompt(explanation, true, [](QDialog& dialog) {
        // Runs with the hint so that its text is covered too.
        std::vector<AccessibleNode> nodes;
        collectAccessible(QAccessible::queryAccessibleInterface(&dialog), nodes);
        const std::vector<AccessibleNode> expected = {
            {QAccessible::StaticText, QString::fromStdString(title), false},
            {QAccessible::StaticText, QString::fromStdString(explanation), false},
            {QAccessible::EditableText, "[Password]", true},
            {QAccessible::StaticText, QString::fromStdString(hint), false},
            {QAccessible::PushButton, "[OK]", false},
            {QAccessible::PushButton, "[Cancel]", false},
        };
        for (const auto& node : expected) {
            // Asks only that each expected object is there. Neither the order nor additional
            // objects make the case fail.
            EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end())
                << testing::PrintToString(node) << " missing from "
                << testing::PrintToString(nodes);
        }
    });
}

TEST_F(QtDialog, ShowsEveryTextAsTypedWithoutMarkupOrMnemonics) {
    // The two texts hold what could be taken for something else: HTML tags, an entity, single
    // ampersands and a leading byte order mark. Each has to come out on the label unchanged.
    const std::string message = "<b>x</b> & y";
    const std::string informative = "\uFEFF<i>a</i> &amp; b & c";
    standin::translations() = {
        {"Tamsel needs your password", message}, {"OK", "Q&A"}, {"Cancel", "&Cancel"}};
    const auto answer = runPrompt(informative, false, [&](QDialog& dialog) {
        for (const auto& text : {message, informative}) {
            QLabel* label = labelShowing(dialog, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
            EXPECT_EQ(accessibleName(label).toStdString(), text);
        }
        for (const QString name : {"Q&A", "&Cancel"}) {
            QPushButton* button = buttonNamed(dialog, name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            // mnemonic() gives an empty sequence when the text has no shortcut marker. An
            // unescaped "&Cancel" would give Alt+C.
            EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << name.toStdString();
        }
        // Were "&A" or "&C" mnemonics, these would press a button.
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(dialog.isVisible());
    });
    // The action leaves the dialog open, so actOnceShown turns it down and the prompt has no
    // answer. A password here would mean that a key had pressed a button.
    EXPECT_EQ(answer, std::nullopt);
}

// --- Answers --------------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    // Without a value nothing is typed, and the field is still untouched when the answer comes.
    std::optional<QString> typed;
    std::function<void(QDialog&, QLineEdit&)> answer;
    // No value means cancelled; an empty string means that an empty field was accepted. The two
    // must stay distinct.
    std::optional<std::string> result;
};

void PrintTo(const AnswerCase& answerCase, std::ostream* out) {
    *out << answerCase.name;
}

using QtDialogAnswers = QtDialogCases<AnswerCase>;

TEST_P(QtDialogAnswers, GiveTheFieldsTextExactlyOnOkOnly) {
    const auto& answerCase = GetParam();
    const auto result = runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        if (answerCase.typed) {
            type(field, *answerCase.typed);
        }
        answerCase.answer(dialog, field);
    });
    // Compares std::optional values, so text that was typed before a cancel must not come back:
    // "secret" followed by Escape has to give no value.
    EXPECT_EQ(result, answerCase.result);
}

// Sent to the field and not to a button, so the dialog itself has to turn the key into an answer.
void pressReturn(QDialog&, QLineEdit& field) {
    QTest::keyClick(&field, Qt::Key_Return);
}

void clickButton(QDialog& dialog, const QString& name) {
    QPushButton* button = buttonNamed(dialog, name);
    // ASSERT_NE returns from this helper only, which is why it returns void. The caller goes on,
    // and the dialog is closed by actOnceShown.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndClicks, QtDialogAnswers,
    testing::Values(
        AnswerCase{"ReturnAcceptsWithSpacesAndNonAscii",
                   QString::fromUtf8("  p\u00e4ss w\u00f6rd \u20ac\U0001F511 "), pressReturn,
                   "  p\u00e4ss w\u00f6rd \u20ac\U0001F511 "},
        AnswerCase{"ReturnOnAnEmptyFieldAccepts", std::nullopt, pressReturn, ""},
        AnswerCase{"EnterOnTheKeypadAccepts", "pad",
                   [](QDialog&, QLineEdit& field) {
                       QTest::keyClick(&field, Qt::Key_Enter, Qt::KeypadModifier);
                   },
                   "pad"},
        AnswerCase{"RepeatsOfAHeldReturnDoNotAnswer", "pw",
                   [](QDialog& dialog, QLineEdit& field) {
                       // The last argument marks each press as an automatic repeat, as when a key
                       // is still held down while the dialog opens. Neither the accepting keys nor
                       // Escape may answer then.
                       for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                           QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                           QApplication::sendEvent(&field, &repeat);
                       }
                       EXPECT_TRUE(dialog.isVisible());
                       // A fresh press must still work after the repeats were ignored, and the
                       // typed text must be intact.
                       QTest::keyClick(&field, Qt::Key_Return);
                   },
                   "pw"},
        AnswerCase{"OkClickedAccepts", "secret",
                   [](QDialog& dialog, QLineEdit&) { clickButton(dialog, "[OK]"); }, "secret"},
        AnswerCase{"CancelClickedCancels", "secret",
                   [](QDialog& dialog, QLineEdit&) { clickButton(dialog, "[Cancel]"); },
                   std::nullopt},
        AnswerCase{"EscapeCancels", "secret",
                   [](QDialog&, QLineEdit& field) { QTest::keyClick(&field, Qt::Key_Escape); },
                   std::nullopt},
        AnswerCase{"ClosingTheWindowCancels", "secret",
                   [](QDialog& dialog, QLineEdit&) { dialog.close(); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A paste keeps the field to one line ------------------------------------------------------

struct PasteCase {
    const char* name;
    QString typed;
    // How many steps the cursor goes left before the paste. With "ab" typed and 1 step it stands
    // between the letters, so pasting "X\nY" gives "aXb".
    int cursorLeft;
    QString clipboard;
    std::string result;
};

void PrintTo(const PasteCase& pasteCase, std::ostream* out) {
    *out << pasteCase.name;
}

using QtDialogPaste = QtDialogCases<PasteCase>;

TEST_P(QtDialogPaste, KeepsThePastedTextUpToItsFirstLineBreak) {
    const auto& pasteCase = GetParam();
    // The clipboard belongs to the application and keeps its text after the case; each case sets
    // its own before the dialog opens.
    QGuiApplication::clipboard()->setText(pasteCase.clipboard);
    const auto result = runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        type(field, pasteCase.typed);
        for (int i = 0; i < pasteCase.cursorLeft; ++i) {
            QTest::keyClick(&field, Qt::Key_Left);
        }
        // Sends the platform's own key combination for pasting, so the field's key handling is
        // tested and not just a call to paste().
        QTest::keySequence(&field, QKeySequence::Paste);
        QTest::keyClick(&field, Qt::Key_Return);
    });
    EXPECT_EQ(result, pasteCase.result);
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, QtDialogPaste,
    testing::Values(PasteCase{"NoLineBreak", "", 0, "pass word", "pass word"},
                    PasteCase{"ACopiedPasswordsLineFeed", "", 0, "s3cret\n", "s3cret"},
                    PasteCase{"TwoLines", "", 0, "first\nsecond", "first"},
                    PasteCase{"CrLf", "", 0, "first\r\nsecond\r\n", "first"},
                    PasteCase{"LoneCr", "", 0, "first\rsecond", "first"},
                    PasteCase{"AfterTypedText", "ab", 0, "cd\nef", "abcd"},
                    PasteCase{"IntoTheMiddleKeepsWhatFollows", "ab", 1, "X\nY", "aXb"},
                    PasteCase{"StartingWithALineBreak", "ab", 0, "\nrest", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Long texts -------------------------------------------------------------------------------

struct LongTextCase {
    const char* name;
    std::string text;
    std::optional<std::string> message = std::nullopt;
};

void PrintTo(const LongTextCase& textCase, std::ostream* out) {
    *out << textCase.name;
}

// The informative text as the dialog shows it: a label or a scrolling view.
QWidget* informativeWidget(QDialog& dialog, const std::string& text) {
    // A scrolling view is taken without comparing its text, so the caller has to do that. Without
    // one, the text must be on a label, or the result is null.
    if (auto* view = dialog.findChild<QPlainTextEdit*>()) {
        return view;
    }
    return labelShowing(dialog, text);
}

using QtDialogLongText = QtDialogCases<LongTextCase>;

TEST_P(QtDialogLongText, WrapsWithinAReadableWidthAndTheScreen) {
    const auto& textCase = GetParam();
    if (textCase.message) {
        // Assigns the whole map, so the other texts go back to "[key]".
        standin::translations() = {{"Tamsel needs your password", *textCase.message}};
    }
    runPrompt(textCase.text, false, [&](QDialog& dialog) {
        const QRect screen = dialog.screen()->availableGeometry();
        // The width limits hold for all the texts, from one long sentence to a megabyte, so the
        // text may only add height, and that only up to the screen's.
        EXPECT_GE(dialog.width(), 300);
        EXPECT_LE(dialog.width(), 400);
        EXPECT_LE(dialog.height(), screen.height());
        QWidget* informative = informativeWidget(dialog, textCase.text);
        ASSERT_NE(informative, nullptr);
        if (auto* view = qobject_cast<QPlainTextEdit*>(informative)) {
            // A view may scroll, but it must hold the full text: nothing is cut, even at a
            // megabyte.
            EXPECT_EQ(view->toPlainText(), QString::fromStdString(textCase.text));
            EXPECT_NE(view->wordWrapMode(), QTextOption::NoWrap);
        } else {
            // A label's lines must fit its width: a word wider than it would be cut off.
            const auto* label = static_cast<QLabel*>(informative);
            // Measures with breaks at word boundaries only. A word that does not fit makes the
            // rectangle wider than the label, which the next check catches. The height is
            // practically unlimited, so it does not affect the result.
            const QRect lines = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), QWIDGETSIZE_MAX), Qt::TextWordWrap, label->text());
            EXPECT_LE(lines.width(), label->width());
        }
        EXPECT_LE(informative->width(), dialog.width());
        EXPECT_TRUE(dialog.rect().contains(passwordField(dialog).geometry()));
    });
}

// The cases separate length from line count: 400 short lines are 2000 characters, 150 are only
// 750, yet both are far too many lines for a label on a small screen. The large ones come to 21 x
// 50000 = 1050000 and 1 << 20 = 1048576 characters, with and without places to break.
INSTANTIATE_TEST_SUITE_P(
    Texts, QtDialogLongText,
    testing::Values(
        LongTextCase{"Sentences", repeated("The quick brown fox jumps over the lazy dog. ", 20)},
        LongTextCase{"APathLongerThanALine", "Enter passphrase for key '" +
                                                 repeated("/deeply/nested/directory", 12) +
                                                 "/id_ed25519':"},
        LongTextCase{"AShortTextWithALongWord", "Host key " + repeated("Ab3", 60) + " changed."},
        LongTextCase{"OneWordWithoutSpaces", repeated("x", 3000)},
        LongTextCase{"ManyShortLines", repeated("line\n", 400)},
        LongTextCase{"ManyShortLinesInFewCharacters", repeated("line\n", 150)},
        LongTextCase{"ALongTitle", explanation, repeated("Tamsel needs your password. ", 16)},
        LongTextCase{"OneMegabyteOfWords", repeated("password prompt text ", 50000)},
        LongTextCase{"OneMegabyteWithoutSpaces", repeated("y", 1 << 20)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtDialog, WrapsASentenceOverSeveralLinesOfALabel) {
    // Six sentences of 45 characters make 270, enough to need several lines at the greatest width
    // of 400.
    const std::string sentence = repeated("The quick brown fox jumps over the lazy dog. ", 6);
    runPrompt(sentence, false, [&](QDialog& dialog) {
        QLabel* label = labelShowing(dialog, sentence);
        // Also shows that a text of this length is still on a label, as labelShowing does not look
        // into a scrolling view.
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing());
        EXPECT_LE(label->width(), 400);
    });
}

TEST_F(QtDialog, AKeyboardUserCanScrollALongText) {
    runPrompt(repeated("line\n", 150), false, [](QDialog& dialog) {
        auto* view = dialog.findChild<QPlainTextEdit*>();
        ASSERT_NE(view, nullptr);
        QLineEdit& field = passwordField(dialog);
        // The view must not take the keyboard from the field when the dialog opens, although it
        // can be reached with Tab.
        EXPECT_EQ(QApplication::focusWidget(), &field);
        // Does not assume a tab order: it stops once the view has the focus and gives up after
        // four steps, when the assertion below fails.
        for (int tab = 0; tab < 4 && QApplication::focusWidget() != view; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), view);
        // The position is read before Page Down, so the check does not depend on how far one page
        // goes.
        const int top = view->verticalScrollBar()->value();
        QTest::keyClick(view, Qt::Key_PageDown);
        EXPECT_GT(view->verticalScrollBar()->value(), top);
        // The way back matters too: a text view could keep the Tab keys for itself and trap a
        // keyboard user.
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), view);
    });
}

// --- The hint under the field -----------------------------------------------------------------

using QtDialogHint = QtDialogCases<std::string>;

TEST_P(QtDialogHint, KeepsTheFieldAt300WithTheWholeHintWrappedUnderIt) {
    const std::string& hintText = GetParam();
    standin::translations() = {{hintKey, hintText}};
    runPrompt(explanation, true, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        QLabel* label = labelShowing(dialog, hintText);
        ASSERT_NE(label, nullptr);
        QWidget* stack = field.parentWidget();
        // Field and hint must share one parent. The position checks below compare geometry()
        // values, which are relative to it.
        ASSERT_EQ(label->parentWidget(), stack);
        EXPECT_EQ(field.width(), 300);
        EXPECT_EQ(stack->width(), 300);
        // Room for the hint at its wrapped height for a width of 300, plus 32 for what is above
        // it.
        EXPECT_GE(stack->height(), 32 + label->heightForWidth(300));
        // QRect::bottom() is the last row inside the rectangle: for a field 24 high at the top it
        // is 23, so the hint may start at 31 or lower.
        EXPECT_GE(label->geometry().top(), field.geometry().bottom() + 8);
        // Wrapped at 300, as measured, and shown whole.
        EXPECT_GT(label->width(), 280);
        // Measured again at the width the label really got, which may be a little under 300 and
        // may then need more lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->geometry().bottom(), stack->height());
        EXPECT_LT(label->font().pointSizeF(), QApplication::font().pointSizeF());
        // Takes the colours from the label's own palette, so it checks the pair that this label is
        // given and not the application's defaults.
        EXPECT_GE(platform::qt::contrastRatio(label->palette().color(QPalette::WindowText),
                                              label->palette().color(QPalette::Window)),
                  4.5);
    });
}

// The second hint repeats the first four times, to test the layout with more lines. The case names
// go by position, so a new value in front would shift them.
INSTANTIATE_TEST_SUITE_P(Hints, QtDialogHint, testing::Values(hint, repeated(hint + " ", 4)),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "TwoLines" : "ManyLines");
                         });

// --- Focus ------------------------------------------------------------------------------------

using QtDialogFocus = QtDialogCases<bool>;

TEST_P(QtDialogFocus, TheFieldHasTheKeyboardAlsoWhenAnotherWindowWasActive) {
    // Declared before the prompt runs, so this window stays open behind the dialog for the whole
    // case.
    QWidget other;
    other.show();
    other.activateWindow();
    // Without this wait the dialog might open before the other window is active, and the case
    // would not test the change of focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    runPrompt(explanation, GetParam(), [](QDialog& dialog) {
        // The activation comes through events and may be late, so it is waited for. focusWidget()
        // is only meaningful once the dialog is the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget(), &passwordField(dialog));
    });
}

// Runs with and without the hint, because the hint puts the field one level deeper, inside a
// stack.
INSTANTIATE_TEST_SUITE_P(Layouts, QtDialogFocus, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FieldInHintStack" : "FieldAlone");
});

// --- The Caps Lock sign -----------------------------------------------------------------------

constexpr quint32 lockMask = 0x2;

struct Key {
    QEvent::Type type;
    Qt::Key key;
    // The modifier bits as the window system reports them; Qt's own modifiers have no flag for
    // Caps Lock.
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

// Goes by visibility, because a sign that exists but is hidden counts as no sign. The result is
// null when none shows.
QToolButton* visibleSign(QLineEdit& field) {
    for (QToolButton* sign : field.findChildren<QToolButton*>()) {
        if (sign->isVisible()) {
            return sign;
        }
    }
    return nullptr;
}

void sendKeys(QLineEdit& field, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        // Only the constructor with native values can carry the lock bit; the two zeros are the
        // scan code and the virtual key. The event has no text, so the field stays empty.
        QKeyEvent event(key.type, key.key, Qt::NoModifier, 0, 0, key.nativeModifiers);
        QApplication::sendEvent(&field, &event);
    }
}

using QtDialogCapsLock = QtDialogCases<CapsLockCase>;

TEST_P(QtDialogCapsLock, TheFieldShowsASignWhileCapsLockIsOn) {
    const auto& capsCase = GetParam();
    runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        sendKeys(field, capsCase.keys);
        QToolButton* sign = visibleSign(field);
        EXPECT_EQ(sign != nullptr, capsCase.signShown);
        if (sign != nullptr) {
            EXPECT_EQ(accessibleName(sign), "[Caps Lock is on]");
        }
        // The sign must not change the field's own name, whether it shows or not.
        EXPECT_EQ(accessibleName(&field), "[Password]");
    });
}

// The bits on a Caps Lock event give the state before that event. Turning it on sends a press with
// 0 and a release with the bit; turning it off sends both with the bit. The two releases look the
// same, so the release alone cannot decide: the press before it makes the difference.
INSTANTIATE_TEST_SUITE_P(
    Keys, QtDialogCapsLock,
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

// --- Every text the program looks up is in both tables ----------------------------------------

// The keys of every lookup: the six messages, and the dialog with its hint
// and the Caps Lock sign showing.
std::set<std::string> keysLookedUp() {
    // A new action has to be added to this list by hand, or its message is not checked against the
    // tables.
    for (const PromptAction action :
         {PromptAction::update, PromptAction::uninstall, PromptAction::adopt, PromptAction::trash,
          PromptAction::restore, PromptAction::startup}) {
        messageForAction(action);
    }
    runPrompt(explanation, true, [](QDialog& dialog) {
        // The sign's text is part of the expected keys, so a key under Caps Lock is sent to bring
        // the sign up.
        sendKeys(passwordField(dialog), {{QEvent::KeyPress, Qt::Key_A, lockMask}});
        EXPECT_NE(visibleSign(passwordField(dialog)), nullptr);
    });
    std::set<std::string> keys;
    const std::string prefix = "localizedText(";
    for (const std::string& call : takeCalls()) {
        if (call.starts_with(prefix)) {
            // Cuts the key out of the log entry. "localizedText(OK)" has 17 characters and the
            // prefix 14, so 17 - 14 - 1 leaves the 2 of "OK" without the closing bracket. The set
            // drops keys that were looked up more than once.
            keys.insert(call.substr(prefix.size(), call.size() - prefix.size() - 1));
        }
    }
    return keys;
}

TEST_F(QtDialog, EveryKeyLookedUpIsInBothTables) {
    const std::set<std::string> keys = keysLookedUp();
    // Six messages, and six texts of the dialog: title, placeholder, two buttons, hint and Caps
    // Lock sign. The number changes with every text added or removed, and it guards against a log
    // that was not filled.
    ASSERT_EQ(keys.size(), 12u);
    for (const std::string language : {"en", "nl"}) {
        const auto folder = Bundle::mainBundle().pathForResource(language, "lproj");
        ASSERT_TRUE(folder) << language;
        const auto bytes = contentsOfFile(*folder + "/Localizable.strings");
        // A file that cannot be read and one that cannot be parsed both end as no table, so the
        // assertion below covers the two.
        const auto table = bytes ? parseStringsTable(*bytes) : std::nullopt;
        ASSERT_TRUE(table) << language;
        // Equal sizes together with the check of each key mean that the table has exactly these
        // keys, so a leftover entry fails as well.
        EXPECT_EQ(table->size(), keys.size()) << language;
        for (const std::string& key : keys) {
            EXPECT_TRUE(table->contains(key)) << language << ": " << key;
        }
        if (language == "en") {
            for (const auto& [key, value] : *table) {
                // The English text is itself the key, so the English table has to map each key to
                // itself.
                EXPECT_EQ(key, value);
            }
        }
    }
}

// --- The toolkit's pieces on their own --------------------------------------------------------

TEST(QtTextField, SizeThatFitsGrowsWithTheTextAtAFixedWidth) {
    std::vector<Size> sizes;
    // One, three and nine copies of the hint, so that each text needs more lines than the one
    // before.
    for (const std::string& text : {hint, repeated(hint + " ", 3), repeated(hint + " ", 9)}) {
        auto label = TextField::labelWithString(text);
        label->setLineBreakMode(LineBreakMode::byWordWrapping);
        // Zero means no limit on the number of lines; the next test shows what a limit does.
        label->setMaximumNumberOfLines(0);
        label->setPreferredMaxLayoutWidth(300);
        sizes.push_back(label->sizeThatFits({300, DBL_MAX}));
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(sizes[i].width, 300) << i;
        // The first height only has to be above 0; each later one must exceed the one before it.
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
    // Two lines must be less than a third of the full height, so the nine copies have to take more
    // than six lines when nothing limits them.
    EXPECT_LT(limited, unlimited / 3);
    EXPECT_GT(limited, 0);
}

TEST(QtStackView, TheWidthConstraintHoldsTheFieldInAWiderStack) {
    auto alert = Alert::init();
    auto field = SecureTextField::initWithFrame({{0, 0}, {300, 24}});
    auto stack = StackView::stackViewWithViews({field, TextField::labelWithString(hint)});
    stack->setOrientation(UserInterfaceLayoutOrientation::vertical);
    // The stack is 120 wider than the field's constraint, so a layout that stretches its views
    // would show as a field wider than 300.
    stack->setFrame({{0, 0}, {420, 80}});
    // The anchor and the constraint are temporaries here, so the width has to hold after both have
    // gone out of the caller's hands.
    field->widthAnchor()->constraintEqualToConstant(300)->setActive(true);
    alert->setAccessoryView(stack);
    runAlert(*alert, [](QDialog& dialog) {
        QLineEdit& lineEdit = passwordField(dialog);
        EXPECT_EQ(lineEdit.width(), 300);
        EXPECT_GE(lineEdit.parentWidget()->width(), 420);
        EXPECT_GE(lineEdit.parentWidget()->height(), 80);
    });
}

// An alert with the field as its accessory view, alone or in a stack.
std::shared_ptr<Alert> alertHolding(const std::shared_ptr<SecureTextField>& field, bool inStack) {
    auto alert = Alert::init();
    // Gives Return a button to press; the tests below answer the alert with that key.
    alert->addButtonWithTitle("OK");
    if (inStack) {
        alert->setAccessoryView(
            StackView::stackViewWithViews({field, TextField::labelWithString(hint)}));
    } else {
        alert->setAccessoryView(field);
    }
    // Comes after the accessory view is set, when the field is already part of the alert.
    alert->window()->setInitialFirstResponder(field);
    return alert;
}

TEST(QtOwnership, TheFieldOutlivesTheAlertWhileHeld) {
    for (const bool inStack : {false, true}) {
        auto field = SecureTextField::initWithFrame({{0, 0}, {300, 24}});
        auto alert = alertHolding(field, inStack);
        runAlert(*alert, [](QDialog& dialog) {
            type(passwordField(dialog), "kept");
            QTest::keyClick(&passwordField(dialog), Qt::Key_Return);
        });
        // Drops the test's only reference to the alert. The field's text has to survive that,
        // although the field was shown inside the alert's dialog, directly or in a stack.
        alert.reset();
        EXPECT_EQ(shownDialog(), nullptr);
        EXPECT_EQ(field->stringValue(), "kept") << inStack;
    }
}

TEST(QtOwnership, TheAlertKeepsTheViewsItWasGiven) {
    // Field, label and stack are all passed as temporaries, so they stay alive only if the alert
    // and its stack keep them until the dialog is shown.
    auto alert = alertHolding(SecureTextField::initWithFrame({{0, 0}, {300, 24}}), true);
    const auto response = runAlert(*alert, [](QDialog& dialog) {
        EXPECT_NE(labelShowing(dialog, hint), nullptr);
        QTest::keyClick(&passwordField(dialog), Qt::Key_Return);
    });
    // Return in the field presses the first button added, which is the only one here.
    EXPECT_EQ(response, alertFirstButtonReturn);
}

} // namespace
