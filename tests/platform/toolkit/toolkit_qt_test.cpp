// The password dialog on the Qt toolkit, in process on Qt's offscreen
// platform: the program's own dialog, answered by keys and clicks while its
// modal loop runs, and looked at through Qt and through its accessibility
// tree. The hint decision and the text lookup are stand-ins; texts show as
// "[key]" unless a test scripts them.
#include "call_log.h"
#include "dialog/password_prompt.h"
#include "platform/foundation/bundle/bundle.h"
#include "platform/foundation/bundle/strings_table.h"
#include "platform/foundation/files/file_text.h"
#include "platform/run/startup_environment.h"
#include "platform/toolkit/qt/desktop/desktop_look.h"
#include "platform/toolkit/qt/desktop/palette.h"
#include "platform/toolkit/toolkit.h"
#include "standins.h"
#include "temp_dir.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The title is looked up, so it shows in the brackets that a text without a scripted translation
// gets. The explanation is passed in by the caller and shows as it is.
const std::string title = "[Tamsel needs your password]";
const std::string explanation = "Tamsel wants to install an update.";
// The key under which the program looks up the hint. Tests that script the hint or read the
// language tables need it letter for letter, with the dash and the spaces around it.
const std::string hintKey = "You can use Touch ID for these prompts \u2014 turn it on in Tamsel "
                            "Settings.";
const std::string hint = "[" + hintKey + "]";

// One Qt application for the whole run, made as the program makes it.
class OffscreenQt : public testing::Environment {
  public:
    // The order matters: Qt reads QT_QPA_PLATFORM when the application object is made, so the
    // variable has to be set before sharedApplication is first called.
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        prepareStartupEnvironment();
        Application::sharedApplication();
    }
    // The last case's window goes at the next turn of an event loop, as in the
    // program; with none to come it would go in the exit handlers, where Qt
    // 6.8 delivers what is left, after the offscreen platform has gone.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The variable exists so that the registration runs during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it.
[[maybe_unused]] const auto* const offscreenQt = testing::AddGlobalTestEnvironment(new OffscreenQt);

// Every case starts without a hint and with the stand-in's own texts.
class QtDialog : public testing::Test {
  protected:
    // This state is global to the process, so what one case scripts would reach the next without
    // the reset. scriptHintDecided(true) means that the answer about the hint is there from the
    // start; the cases about a late hint set it to false themselves.
    void SetUp() override {
        standin::offerHint() = false;
        standin::scriptHintDecided(true);
        standin::translations().clear();
        // Takes lookups logged by earlier cases out of the log, so that keysLookedUp later reads
        // the calls of its own case.
        takeCalls();
    }
};

// Joins the reset in QtDialog's SetUp with a parameter of the suite's own type. Suites with the
// same parameter type, such as the hint's and the late look's with std::string, share one class,
// but GoogleTest keeps them apart by suite name.
template <typename Case>
class QtDialogCases : public QtDialog, public testing::WithParamInterface<Case> {};

// Returns the first visible top-level dialog, so it finds the right one only if earlier dialogs
// have been hidden. actOnceShown hides the ones it acted on; null means that none is on screen.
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
    // The timer fires once an event loop runs, and that is the dialog's own modal loop, so this
    // has to be queued before the blocking call that shows the dialog. The action is copied into
    // the lambda because the timer fires after this function has returned.
    QTimer::singleShot(0, [act] {
        QDialog* dialog = shownDialog();
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog was shown";
            return;
        }
        // An EXPECT, not an ASSERT: a return here would skip the closing below and leave the modal
        // loop running without an end.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // A failed ASSERT inside the action returns from the action alone, so the lines below
        // still close the dialog and the test goes on to its own checks.
        act(*dialog);
        // Every answer leaves the window up (the program ends with it); here
        // it goes, so that the next case finds its own dialog.
        if (dialog->isVisible()) {
            // Also runs after an answer, as an answered dialog is still visible. The tests
            // therefore rely on the first answer standing: the reject after an accepted password
            // must not turn it into a cancel.
            dialog->reject();
            dialog->hide();
        }
    });
}

// The program's dialog, with or without the hint.
std::optional<std::string> runPrompt(const std::string& explanatoryText, bool withHint,
                                     const Action& act) {
    // The offer and the timer are set up before the blocking call. The result is the field's text
    // on acceptance, an empty string for an empty field, and nullopt on a cancel or when
    // actOnceShown turns the dialog down.
    standin::offerHint() = withHint;
    actOnceShown(act);
    return showPasswordPrompt(explanatoryText);
}

// The same course for an alert that a test built itself, without the program's prompt; it gives
// the raw modal response in place of a text.
ModalResponse runAlert(Alert& alert, const Action& act) {
    actOnceShown(act);
    return alert.runModal();
}

// The object must not be null and must have an accessible interface, as the result of the query is
// used without a check. Callers assert on their pointers first.
QString accessibleName(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

// Goes by the accessible name because a button's text carries mnemonic marks: a button that shows
// OK may hold "&OK" as its text, while its accessible name is plain.
QPushButton* buttonNamed(QDialog& dialog, const QString& name) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (accessibleName(button) == name) {
            return button;
        }
    }
    return nullptr;
}

// Matches the whole text exactly. Null is a useful answer as well: the late-hint test uses it to
// tell that the hint is not there yet.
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
    // A reference has to refer to something, so a case without a field goes on with this empty one
    // and fails by the recorded failure, not by a crash. It is made on first use, when the
    // application that widgets need exists.
    static QLineEdit none;
    return none;
}

// Types each character as a key press with that text, as a keyboard does.
void type(QWidget& widget, const QString& text) {
    // Going by code point keeps a character outside the basic plane whole: U+1F511 takes two
    // UTF-16 units but comes as one key press with both in its text. Key_unknown makes the text
    // the only thing that the field can go by.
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
    // One allocation for the whole text; the largest made of words is 50000 pieces of 21
    // characters, over a million bytes.
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A button's text as it shows: each '&' marks the character after it.
QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character as it is: "&Q&&A" becomes "Q&A". A lone '&'
        // at the very end has nothing to mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

// One accessible object reduced to what the tests compare. The defaulted comparison lets std::find
// and whole vectors work on it.
struct AccessibleNode {
    QAccessible::Role role;
    QString name;
    // Whether the object reports itself as a password field, which tells a screen reader not to
    // speak what is typed.
    bool password;
    bool operator==(const AccessibleNode&) const = default;
};

// GoogleTest finds this by its name and uses it in failure messages, where the struct would
// otherwise print as raw bytes.
void PrintTo(const AccessibleNode& node, std::ostream* out) {
    *out << "{role " << node.role << ", \"" << node.name.toStdString() << "\""
         << (node.password ? ", password" : "") << "}";
}

// The visible accessible objects under the interface, depth first.
void collectAccessible(QAccessibleInterface* interface, std::vector<AccessibleNode>& nodes) {
    // A parent is added before its children. An invisible child is skipped along with everything
    // beneath it, so the hidden Caps Lock sign does not count as a part of the dialog.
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

// --- The application ---------------------------------------------------------------------

TEST(QtApplication, QtSeesTheProgramsNameOnly) {
    // The arguments given to the test program, such as a GoogleTest filter, must not reach Qt,
    // which would act on the ones it knows.
    EXPECT_EQ(QCoreApplication::arguments(), QStringList{"tamsel-askpass"});
    EXPECT_EQ(QCoreApplication::applicationName(), "tamsel-askpass");
}

// --- What the dialog shows ------------------------------------------------------------------

TEST_F(QtDialog, ShowsTitleTextFieldAndButtonsFromTopToBottom) {
    // Run without the hint, as a widget's geometry is relative to its parent: with the hint the
    // field sits in a stack of its own, and its position could not be compared with the labels'
    // directly.
    runPrompt(explanation, false, [](QDialog& dialog) {
        QLabel* message = labelShowing(dialog, title);
        QLabel* informative = labelShowing(dialog, explanation);
        QLineEdit& field = passwordField(dialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // Checked together before use, since the lines below go through the pointers.
        ASSERT_TRUE(message && informative && buttons);
        EXPECT_TRUE(message->font().bold());
        EXPECT_FALSE(informative->font().bold());
        EXPECT_LT(message->geometry().bottom(), informative->geometry().top());
        EXPECT_LT(informative->geometry().bottom(), field.geometry().top());
        EXPECT_LT(field.geometry().bottom(), buttons->geometry().top());
        EXPECT_EQ(field.echoMode(), QLineEdit::Password);
        EXPECT_EQ(field.placeholderText(), "[Password]");
    });
}

TEST_F(QtDialog, OkIsTheDefaultButtonAndCancelTurnsTheDialogDown) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QPushButton* ok = buttonNamed(dialog, "[OK]");
        QPushButton* cancel = buttonNamed(dialog, "[Cancel]");
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(ok && cancel && buttons);
        // Return in the field presses the default button, so this is what makes Return mean OK and
        // not Cancel.
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(cancel->isDefault());
        // The button box orders the buttons by these roles as the platform does.
        EXPECT_EQ(buttons->buttonRole(ok), QDialogButtonBox::AcceptRole);
        EXPECT_EQ(buttons->buttonRole(cancel), QDialogButtonBox::RejectRole);
    });
}

TEST_F(QtDialog, AScreenReaderFindsEveryPartByName) {
    runPrompt(explanation, true, [](QDialog& dialog) {
        std::vector<AccessibleNode> nodes;
        collectAccessible(QAccessible::queryAccessibleInterface(&dialog), nodes);
        // Looked for one by one, whatever the order and whatever else is there; the toggle in the
        // field is not listed. ScreenReadersMeetThePartsInTheOrderTheyShow compares the complete
        // list.
        const std::vector<AccessibleNode> expected = {
            {QAccessible::StaticText, QString::fromStdString(title), false},
            {QAccessible::StaticText, QString::fromStdString(explanation), false},
            {QAccessible::EditableText, "[Password]", true},
            {QAccessible::StaticText, QString::fromStdString(hint), false},
            {QAccessible::PushButton, "[OK]", false},
            {QAccessible::PushButton, "[Cancel]", false},
        };
        for (const auto& node : expected) {
            // On a failure the message lists the parts that were found beside the missing one.
            EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end())
                << testing::PrintToString(node) << " missing from "
                << testing::PrintToString(nodes);
        }
    });
}

TEST_F(QtDialog, ShowsEveryTextAsTypedWithoutMarkup) {
    // Both texts would look different if a label took them for rich text: the tags would vanish
    // and "&amp;" would shrink to "&". The byte order mark in front of the second one must survive
    // as well.
    const std::string message = "<b>x</b> & y";
    const std::string informative = "\uFEFF<i>a</i> &amp; b & c";
    // The title and the button names come through the lookup, the informative text through the
    // argument, so both ways into the dialog get markup.
    standin::translations() = {
        {"Tamsel needs your password", message}, {"OK", "Q&A"}, {"Cancel", "&Cancel"}};
    const auto answer = runPrompt(informative, false, [&](QDialog& dialog) {
        for (const auto& text : {message, informative}) {
            QLabel* label = labelShowing(dialog, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
            EXPECT_EQ(accessibleName(label).toStdString(), text);
        }
        // An '&' of a title is shown as itself, and the mnemonic is the
        // title's first free letter, not the one after the '&'.
        for (const auto& [name, mnemonic] : {std::pair{"Q&A", "Alt+Q"}, {"&Cancel", "Alt+C"}}) {
            // buttonNamed finds the button by "Q&A", which already shows that the accessible name
            // keeps a literal '&' and no mark.
            QPushButton* button = buttonNamed(dialog, name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(QKeySequence::mnemonic(button->text()).toString(), mnemonic) << name;
            EXPECT_EQ(shownText(button->text()), name);
        }
        // Alt+A would press the first button if the '&' in "Q&A" were taken as the mark of the A
        // after it.
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(dialog.isVisible()) << "Alt+A pressed no button";
    });
    // Nobody answered, so actOnceShown turned the dialog down. OK on the empty field would have
    // given an empty string.
    EXPECT_EQ(answer, std::nullopt);
}

// --- Answers --------------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    // Without a value nothing is typed, not even an empty text.
    std::optional<QString> typed;
    // Gets both the dialog and the field, so that a case can click, close or press keys as it
    // likes.
    std::function<void(QDialog&, QLineEdit&)> answer;
    // nullopt stands for a cancel; an accepted empty field is an empty string. The two must stay
    // apart, as a caller may take an empty password for an answer.
    std::optional<std::string> result;
};

void PrintTo(const AnswerCase& answerCase, std::ostream* out) {
    *out << answerCase.name;
}

using QtDialogAnswers = QtDialogCases<AnswerCase>;

TEST_P(QtDialogAnswers, GiveTheFieldsTextExactlyOnOkOnly) {
    const auto& answerCase = GetParam();
    // The case's own step runs inside the modal loop, while the result is compared after the loop
    // has ended, so the test covers the whole way from the key to the returned value.
    const auto result = runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        if (answerCase.typed) {
            type(field, *answerCase.typed);
        }
        answerCase.answer(dialog, field);
    });
    EXPECT_EQ(result, answerCase.result);
}

void pressReturn(QDialog&, QLineEdit& field) {
    QTest::keyClick(&field, Qt::Key_Return);
}

void clickButton(QDialog& dialog, const QString& name) {
    QPushButton* button = buttonNamed(dialog, name);
    // Returns from this helper alone when the button is missing; the case then fails, and
    // actOnceShown still closes the dialog.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The first row has spaces at both ends and a character outside the basic plane: the text must
// come back untrimmed and as the same UTF-8. The rows that cancel have "secret" typed, so a result
// without a value shows that the text was dropped.
INSTANTIATE_TEST_SUITE_P(
    KeysAndClicks, QtDialogAnswers,
    testing::Values(
        AnswerCase{"ReturnAcceptsWithSpacesAndNonAscii",
                   QString::fromUtf8("  p\u00e4ss w\u00f6rd \u20ac\U0001F511 "), pressReturn,
                   "  p\u00e4ss w\u00f6rd \u20ac\U0001F511 "},
        AnswerCase{"ReturnOnAnEmptyFieldAccepts", std::nullopt, pressReturn, ""},
        AnswerCase{"EnterOnTheKeypadAccepts", "pad",
                   [](QDialog&, QLineEdit& field) {
                       // The keypad's Enter is a key of its own in Qt, apart from Return, so it
                       // needs a row to itself.
                       QTest::keyClick(&field, Qt::Key_Enter, Qt::KeypadModifier);
                   },
                   "pad"},
        AnswerCase{"RepeatsOfAHeldReturnDoNotAnswer", "pw",
                   [](QDialog& dialog, QLineEdit& field) {
                       for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                           // The last argument marks the press as an auto-repeat. A Return held
                           // down since before the dialog opened arrives in this form and must not
                           // answer with an empty or half-typed password.
                           QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                           QApplication::sendEvent(&field, &repeat);
                       }
                       EXPECT_TRUE(dialog.isVisible());
                       // A fresh press does answer. The result "pw" also shows that the repeated
                       // Escape did not cancel.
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
    // How many times Left is pressed after typing, which puts the cursor that many characters
    // before the end.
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
    // Set before the dialog opens. The clipboard is the application's and keeps its text into
    // later cases, so a case that pastes sets its own.
    QGuiApplication::clipboard()->setText(pasteCase.clipboard);
    const auto result = runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        type(field, pasteCase.typed);
        for (int i = 0; i < pasteCase.cursorLeft; ++i) {
            QTest::keyClick(&field, Qt::Key_Left);
        }
        // Sends the platform's own keys for pasting, so the text takes the way through the field's
        // key handling and is not set directly.
        QTest::keySequence(&field, QKeySequence::Paste);
        QTest::keyClick(&field, Qt::Key_Return);
    });
    EXPECT_EQ(result, pasteCase.result);
}

// The cut is at the first line feed or carriage return. In the middle of a text only the paste is
// cut: with "ab" and one step left, "X\nY" puts in X alone and gives "aXb", the b staying. A paste
// that starts with a break adds nothing.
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
    // A long title in place of the usual one. The default lets the rows about the informative text
    // leave it out.
    std::optional<std::string> message = std::nullopt;
};

void PrintTo(const LongTextCase& textCase, std::ostream* out) {
    *out << textCase.name;
}

// The informative text as the dialog shows it: a label or a scrolling view.
QWidget* informativeWidget(QDialog& dialog, const std::string& text) {
    // The view is looked for first, as a text too long for a label is in no label at all. Without
    // a view the text has to be in a label, or the result is null.
    if (auto* view = dialog.findChild<QPlainTextEdit*>()) {
        return view;
    }
    return labelShowing(dialog, text);
}

using QtDialogLongText = QtDialogCases<LongTextCase>;

TEST_P(QtDialogLongText, WrapsWithinAReadableWidthAndTheScreen) {
    const auto& textCase = GetParam();
    if (textCase.message) {
        standin::translations() = {{"Tamsel needs your password", *textCase.message}};
    }
    runPrompt(textCase.text, false, [&](QDialog& dialog) {
        const QRect screen = dialog.screen()->availableGeometry();
        // The same limits hold for a few sentences and for a megabyte of text: the width stays
        // from 300 to 400, and the height is bounded by the screen.
        EXPECT_GE(dialog.width(), 300);
        EXPECT_LE(dialog.width(), 400);
        EXPECT_LE(dialog.height(), screen.height());
        QWidget* informative = informativeWidget(dialog, textCase.text);
        ASSERT_NE(informative, nullptr);
        if (auto* view = qobject_cast<QPlainTextEdit*>(informative)) {
            // The view scrolls and does not shorten, so it must hold the whole text.
            EXPECT_EQ(view->toPlainText(), QString::fromStdString(textCase.text));
            EXPECT_NE(view->wordWrapMode(), QTextOption::NoWrap);
        } else {
            // A label's lines must fit its width: a word wider than it would be cut off.
            const auto* label = static_cast<QLabel*>(informative);
            // Measures the text wrapped at the label's width with no limit on the height. A word
            // that cannot be broken makes the rectangle wider than the label, so the comparison
            // below catches a text that would be cut off.
            const QRect lines = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), QWIDGETSIZE_MAX), Qt::TextWordWrap, label->text());
            EXPECT_LE(lines.width(), label->width());
        }
        EXPECT_LE(informative->width(), dialog.width());
        // However long the text above it is, the field must stay within the window.
        EXPECT_TRUE(dialog.rect().contains(passwordField(dialog).geometry()));
    });
}

// The rows differ in what makes a text hard to fit. 400 short lines are 2000 characters, but 150
// are only 750, so a limit that counts characters alone would miss them. The path of 288
// characters and the rows without spaces have no place where words could wrap.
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
    const std::string sentence = repeated("The quick brown fox jumps over the lazy dog. ", 6);
    runPrompt(sentence, false, [&](QDialog& dialog) {
        QLabel* label = labelShowing(dialog, sentence);
        ASSERT_NE(label, nullptr);
        // The sentence six times is 270 characters, short enough for a label. Three line heights
        // at a width of at most 400 show that it wraps and is not cut to one line.
        EXPECT_GE(label->height(), 3 * label->fontMetrics().lineSpacing());
        EXPECT_LE(label->width(), 400);
    });
}

TEST_F(QtDialog, AKeyboardUserCanScrollALongText) {
    runPrompt(repeated("line\n", 150), false, [](QDialog& dialog) {
        auto* view = dialog.findChild<QPlainTextEdit*>();
        ASSERT_NE(view, nullptr);
        QLineEdit& field = passwordField(dialog);
        // The field has the keyboard first although the scrolling view stands above it.
        EXPECT_EQ(QApplication::focusWidget(), &field);
        // Bounded, so a focus order that never reaches the view ends in the failed ASSERT below
        // and not in an endless loop.
        for (int tab = 0; tab < 4 && QApplication::focusWidget() != view; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), view);
        const int top = view->verticalScrollBar()->value();
        QTest::keyClick(view, Qt::Key_PageDown);
        EXPECT_GT(view->verticalScrollBar()->value(), top);
        // Shift+Tab arrives as Backtab. A text view can take Tab keys for itself, which would
        // leave a keyboard user stuck in it.
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), view);
    });
}

struct ScrollCase {
    const char* name;
    std::string text;
    // Whether the text is taller than the view may grow, which is when a scroll bar is due.
    bool scrolls;
};

void PrintTo(const ScrollCase& scrollCase, std::ostream* out) {
    *out << scrollCase.name;
}

using QtDialogScrolling = QtDialogCases<ScrollCase>;

// A text with a word too long for a label goes into the scrolling view; it
// scrolls only when it is taller than the view may be.
TEST_P(QtDialogScrolling, AScrollbarShowsOnlyForATextThatDoesNotFit) {
    const auto& scrollCase = GetParam();
    runPrompt(scrollCase.text, false, [&](QDialog& dialog) {
        auto* view = dialog.findChild<QPlainTextEdit*>();
        // Even the rows that do not scroll need the view, as each has a word too long for a label.
        ASSERT_NE(view, nullptr);
        QScrollBar* bar = view->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), scrollCase.scrolls);
        // Looked at together with the visibility: a range above 0 with a hidden bar would mean
        // text that is cut off with nothing to show for it.
        EXPECT_EQ(bar->maximum() > 0, scrollCase.scrolls);
    });
}

// The third row has spaces as well as a long path, so one unbreakable part is enough to bring the
// view. The last adds 40 short lines to a word of 120 characters, which is more than the view
// shows at once.
INSTANTIATE_TEST_SUITE_P(
    Texts, QtDialogScrolling,
    testing::Values(ScrollCase{"TwoLinesWithALongPath",
                               "[sudo] password for ann: "
                               "/usr/local/Caskroom/some-really-long-application-name/x",
                               false},
                    ScrollCase{"OneLongWord", repeated("Ab3", 40), false},
                    ScrollCase{"ALongPathInASentence",
                               "Enter passphrase for key '" +
                                   repeated("/deeply/nested/directory", 3) + "/id_ed25519':",
                               false},
                    ScrollCase{"ManyLinesWithALongWord",
                               repeated("Ab3", 40) + repeated("\nline", 40), true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The hint under the field -----------------------------------------------------------------

using QtDialogHint = QtDialogCases<std::string>;

TEST_P(QtDialogHint, KeepsTheFieldAt300WithTheWholeHintWrappedUnderIt) {
    const std::string& hintText = GetParam();
    // Replaces the map as a whole, so the hint gets the case's text and the other texts stay in
    // brackets.
    standin::translations() = {{hintKey, hintText}};
    runPrompt(explanation, true, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        QLabel* label = labelShowing(dialog, hintText);
        ASSERT_NE(label, nullptr);
        QWidget* stack = field.parentWidget();
        // The field and the hint share a parent, which is what makes their geometries comparable
        // below.
        ASSERT_EQ(label->parentWidget(), stack);
        EXPECT_EQ(field.width(), 300);
        EXPECT_EQ(stack->width(), 300);
        // Room for the field and the gap below it, plus the height that the hint takes when
        // wrapped at 300.
        EXPECT_GE(stack->height(), 32 + label->heightForWidth(300));
        EXPECT_GE(label->geometry().top(), field.geometry().bottom() + 8);
        // Wrapped at 300, as measured, and shown whole.
        EXPECT_GT(label->width(), 280);
        // Asks for the height at the width the label really has, which may be a little under 300.
        // A shorter label would cut its last line.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_LE(label->geometry().bottom(), stack->height());
        // The hint is set smaller than the application's font, so its contrast counts all the
        // more; the check below holds it to 4.5.
        EXPECT_LT(label->font().pointSizeF(), QApplication::font().pointSizeF());
        EXPECT_GE(platform::qt::contrastRatio(label->palette().color(QPalette::WindowText),
                                              label->palette().color(QPalette::Window)),
                  4.5);
    });
}

INSTANTIATE_TEST_SUITE_P(Hints, QtDialogHint, testing::Values(hint, repeated(hint + " ", 4)),
                         [](const auto& info) {
                             // Named by index, as the parameter is a sentence and a test's name
                             // may hold only letters, digits and underscores.
                             return std::string(info.index == 0 ? "TwoLines" : "ManyLines");
                         });

// --- The desktop's look, when it comes late ---------------------------------------------------

// The application's palette and font, put back when a case has changed them.
class KeptLook {
  public:
    // In the destructor, so the look also comes back when the test is left early. Otherwise later
    // cases would start in the dark palette and the large font.
    ~KeptLook() {
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }

  private:
    // Read when the object is made, so it has to be made before the case changes the look.
    QPalette palette_ = QApplication::palette();
    QFont font_ = QApplication::font();
};

double luminanceOf(const QColor& color) {
    // Contrast with black is (L + 0.05) / 0.05, so this gives (L + 0.05) / 1.05: 1 for white and
    // about 0.048, not 0, for black. The test's bound of 0.1 therefore means a luminance of about
    // 0.055.
    return platform::qt::contrastRatio(color, Qt::black) / 21;
}

using QtDialogLateLook = QtDialogCases<std::string>;

// A dark scheme and GNOME's font that come while the dialog is on screen,
// typed into already: what it shows follows, and what was typed stays.
TEST_P(QtDialogLateLook, ReachesTheShownDialog) {
    const KeptLook kept;
    const std::string& text = GetParam();
    runPrompt(text, true, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        QWidget* informative = informativeWidget(dialog, text);
        ASSERT_NE(informative, nullptr);
        const int informativeHeight = informative->height();
        QLabel* titleLabel = labelShowing(dialog, title);
        QLabel* hintLabel = labelShowing(dialog, hint);
        ASSERT_NE(titleLabel, nullptr);
        ASSERT_NE(hintLabel, nullptr);
        type(field, "pw");
        // The sizes before the change are taken with the text typed and the dialog laid out, as
        // the later checks are relative to them.
        const QSize before = dialog.size();
        const int titleHeight = titleLabel->height();
        const double hintSize = hintLabel->font().pointSizeF();
        // The dialog has to start light, or the dark colours found later would prove nothing.
        ASSERT_GT(luminanceOf(dialog.palette().color(QPalette::Window)), 0.5);

        // The font comes as GNOME names it, family and size in one string. The object is a
        // temporary: the change goes to the application's palette and font, which is why KeptLook
        // puts those back.
        platform::qt::DesktopLook("gnome").apply(
            {platform::ColorScheme::preferDark, std::string("DejaVu Serif 15")});
        // Qt passes it on from its event loop; then wrapped anew and laid out,
        // the window at the size the new font takes.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Both conditions are needed: the title grows as soon as it has the new font, while
            // the window may still have its old size. Checks made in between would see half a
            // layout.
            return titleLabel->height() > titleHeight && dialog.size() == dialog.sizeHint();
        }));

        const QPalette shown = dialog.palette();
        EXPECT_LT(luminanceOf(shown.color(QPalette::Window)), 0.1);
        EXPECT_LT(luminanceOf(field.palette().color(QPalette::Base)), 0.1);
        // The dark scheme's placeholder has to be made readable anew; one left from the light
        // palette could vanish on the dark field.
        EXPECT_GE(platform::qt::contrastRatio(field.palette().color(QPalette::PlaceholderText),
                                              field.palette().color(QPalette::Base)),
                  3.0);
        EXPECT_GE(platform::qt::contrastRatio(hintLabel->palette().color(QPalette::WindowText),
                                              shown.color(QPalette::Window)),
                  4.5);
        // Readable, yet still dimmer than the normal text, so the hint stays secondary in the dark
        // scheme too.
        EXPECT_LT(platform::qt::contrastRatio(hintLabel->palette().color(QPalette::WindowText),
                                              shown.color(QPalette::Window)),
                  platform::qt::contrastRatio(shown.color(QPalette::WindowText),
                                              shown.color(QPalette::Window)));
        EXPECT_EQ(titleLabel->font().family(), "DejaVu Serif");
        // The new font must not undo the title's bold.
        EXPECT_TRUE(titleLabel->font().bold());
        EXPECT_GT(titleLabel->height(), titleHeight);
        EXPECT_EQ(hintLabel->font().family(), "DejaVu Serif");
        EXPECT_GT(hintLabel->font().pointSizeF(), hintSize);
        // The hint follows the new font's family and grows, but stays below the 15 points of the
        // other texts.
        EXPECT_LT(hintLabel->font().pointSizeF(), 15);
        EXPECT_GT(dialog.height(), before.height());
        EXPECT_GT(informative->height(), informativeHeight);
        // Compared with the parent's height, as the label's geometry is relative to the stack that
        // holds it.
        EXPECT_LE(hintLabel->geometry().bottom(), hintLabel->parentWidget()->height());
        EXPECT_EQ(QApplication::focusWidget(), &field);
        // The look reached the field without rebuilding it, which would have lost the typed text.
        EXPECT_EQ(field.text(), "pw");
    });
}

// A label, and a text long enough for the scrolling view, whose height the
// dialog sets itself.
INSTANTIATE_TEST_SUITE_P(Texts, QtDialogLateLook,
                         testing::Values(explanation, repeated(explanation + " ", 100)),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Label" : "ScrollingView");
                         });

// What screen readers were told while it lived: Qt's accessibility events,
// by kind and object. Qt tells nobody else meanwhile. Qt sends them only
// while a platform's accessibility is on, which only a screen reader's
// arrival turns on, so this stands in for one.
class AccessibilityEvents {
  public:
    AccessibilityEvents()
        : platform_(*QGuiApplicationPrivate::platformIntegration()->accessibility()),
          wasActive_(platform_.isActive()) {
        // The list is shared by all objects of this class, so it is emptied before recording
        // starts, and two recorders at once would mix their events.
        events().clear();
        platform_.setActive(true);
        // The handler that was there is kept for the destructor. Recording starts after the switch
        // to active, so events from the switch itself are not in the list.
        previous_ = QAccessible::installUpdateHandler(record);
    }
    ~AccessibilityEvents() {
        // Puts the handler back before the platform's state, the reverse of the constructor, so
        // that nothing the switch causes is recorded.
        QAccessible::installUpdateHandler(previous_);
        platform_.setActive(wasActive_);
    }

    // Static because Qt takes a plain function as its handler, which has no object to store into.
    static std::vector<std::pair<QAccessible::Event, QObject*>>& events() {
        static std::vector<std::pair<QAccessible::Event, QObject*>> told;
        return told;
    }

    static long count(QAccessible::Event kind, QObject* object) {
        // Compares pointers and never follows them, so an object that is gone by now does no harm.
        return std::count(events().begin(), events().end(), std::pair{kind, object});
    }
    // The form for events that must not have been sent about any object, such as a change of
    // focus.
    static long count(QAccessible::Event kind) {
        return std::count_if(events().begin(), events().end(),
                             [kind](const auto& event) { return event.first == kind; });
    }

  private:
    static void record(QAccessibleEvent* event) {
        // The event is valid only during the call, so its kind and object are copied out.
        events().emplace_back(event->type(), event->object());
    }

    QPlatformAccessibility& platform_;
    bool wasActive_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

// The fingerprint service answers only once the dialog shows: the hint
// joins it, the window grows to hold it, and the field keeps the focus and
// what was typed. Screen readers hear nothing of the focus, which leaves the
// field and comes back within the change; the hint is news to them, and the
// field's description has it, as when the dialog opens with it.
TEST_F(QtDialog, AHintThatComesLateJoinsTheShownDialog) {
    // The hint is on offer, as runPrompt is told, but the answer is held back until decideHint is
    // called, so the dialog opens without it.
    standin::scriptHintDecided(false);
    const auto answer = runPrompt(explanation, true, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        EXPECT_EQ(labelShowing(dialog, hint), nullptr);
        type(field, "abc");
        // The cursor goes between the a and the b, neither at the start nor at the end, so a field
        // that was reset or selected during the change would show in the final answer.
        field.setCursorPosition(1);
        const QSize before = dialog.size();
        const QString description = field.accessibleDescription();
        // Made right before the hint is decided, so it holds the events of the change and not
        // those of the typing before.
        const AccessibilityEvents told;
        standin::decideHint();
        // The hint joins through the event loop and may not be there when decideHint returns,
        // hence the wait. The ASSERT guards the pointer taken next.
        ASSERT_TRUE(QTest::qWaitFor([&] { return labelShowing(dialog, hint) != nullptr; }));
        QLabel* label = labelShowing(dialog, hint);
        EXPECT_TRUE(label->isVisible());
        // News to a screen reader, which announces a notification as it shows.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->role(), QAccessible::Notification);
        EXPECT_EQ(accessibleName(label), QString::fromStdString(hint));
        // Exactly once: none would leave the hint unannounced, and two would have it read out
        // twice.
        EXPECT_EQ(AccessibilityEvents::count(QAccessible::ObjectShow, label), 1);
        EXPECT_EQ(dialog.size(), dialog.sizeHint());
        // At least the gap of 8 and the hint's own height are added; the window must not squeeze
        // the hint into the space it had.
        EXPECT_GE(dialog.height(), before.height() + 8 + label->height());
        // The label's lower edge is mapped to the dialog's coordinates, since its own geometry is
        // relative to the stack.
        EXPECT_LE(label->mapTo(&dialog, QPoint(0, label->height())).y(), dialog.height());
        EXPECT_EQ(QApplication::focusWidget(), &field);
        EXPECT_EQ(field.text(), "abc");
        EXPECT_EQ(field.cursorPosition(), 1);
        // The focus is back on the field, and its short absence must not have been reported, or a
        // screen reader would read the field out again.
        EXPECT_EQ(AccessibilityEvents::count(QAccessible::Focus), 0);
        // The hint goes after the description that was there, on a line of its own, so the
        // explanation is still told first.
        EXPECT_EQ(field.accessibleDescription(),
                  description + u'\n' + QString::fromStdString(hint));
        type(field, "d");
        QTest::keyClick(&field, Qt::Key_Return);
    });
    // The d went in at the kept cursor, between a and b. A cursor moved to the end would give
    // "abcd", and a selected text would have been replaced.
    EXPECT_EQ(answer, "adbc");
}

// The answer comes as the window shows, before anything in it has had the
// focus: the field has it all the same once the window is active.
TEST_F(QtDialog, AHintThatComesAsTheWindowShowsLeavesTheFieldFocused) {
    standin::scriptHintDecided(false);
    // Queued before the timer that runPrompt sets, so the hint is decided before the case's action
    // begins.
    QTimer::singleShot(0, [] { standin::decideHint(); });
    const auto answer = runPrompt(explanation, true, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return labelShowing(dialog, hint) != nullptr; }));
        EXPECT_EQ(QApplication::focusWidget(), &field);
        type(field, "ab");
        QTest::keyClick(&field, Qt::Key_Return);
    });
    EXPECT_EQ(answer, "ab");
}

// A service that never answers, or answers that the hint does not apply,
// leaves the dialog as it showed.
TEST_F(QtDialog, WithoutALateHintTheDialogStaysAsItShowed) {
    // In the first round no answer comes at all. In the second one comes, but the hint is not
    // offered, as runPrompt is told false; both must look the same to the user.
    for (const bool answers : {false, true}) {
        standin::scriptHintDecided(false);
        const auto answer = runPrompt(explanation, false, [answers](QDialog& dialog) {
            QLineEdit& field = passwordField(dialog);
            type(field, "ab");
            const QSize before = dialog.size();
            QWidget* parent = field.parentWidget();
            if (answers) {
                standin::decideHint();
            }
            // There is no change to wait for, so whatever the answer may have queued is delivered
            // at once, and the dialog is compared after that.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.size(), before);
            // The same parent shows that the field was not moved into a stack for a hint that is
            // not coming.
            EXPECT_EQ(field.parentWidget(), parent);
            EXPECT_EQ(QApplication::focusWidget(), &field);
            QTest::keyClick(&field, Qt::Key_Return);
        });
        EXPECT_EQ(answer, "ab");
    }
}

// --- Focus ------------------------------------------------------------------------------------

using QtDialogFocus = QtDialogCases<bool>;

TEST_P(QtDialogFocus, TheFieldHasTheKeyboardAlsoWhenAnotherWindowWasActive) {
    QWidget other;
    other.show();
    other.activateWindow();
    // The test means something only if the other window really is active before the dialog opens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    runPrompt(explanation, GetParam(), [](QDialog& dialog) {
        // Waits for the activation, as the focus widget is the application's and belongs to the
        // active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget(), &passwordField(dialog));
    });
}

// The parameter says whether the hint shows, and with it whether the field sits in a stack or
// directly in the dialog.
INSTANTIATE_TEST_SUITE_P(Layouts, QtDialogFocus, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FieldInHintStack" : "FieldAlone");
});

// --- The Caps Lock sign -----------------------------------------------------------------------

constexpr quint32 lockMask = 0x2;

struct Key {
    QEvent::Type type;
    Qt::Key key;
    // The modifiers as the window system reports them with the event. Qt's own modifiers have no
    // value for Caps Lock, so this is where the lock shows.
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

// The show-password toggle takes the focus; the sign never does.
QToolButton* visibleSign(QLineEdit& field) {
    for (QToolButton* sign : field.findChildren<QToolButton*>()) {
        // Both the toggle and the sign are tool buttons in the field, so the focus policy tells
        // them apart. A hidden sign counts as none.
        if (sign->isVisible() && sign->focusPolicy() == Qt::NoFocus) {
            return sign;
        }
    }
    return nullptr;
}

void sendKeys(QLineEdit& field, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        // This constructor carries native values: the two zeros are the scan code and the virtual
        // key, and the last argument is the modifier state that the field reads the lock from.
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
        // The sign must not change the field's own name, which a screen reader reads with it.
        EXPECT_EQ(accessibleName(&field), "[Password]");
    });
}

// The last two rows end with the same release, with the lock bit set, yet expect opposite signs.
// On X11 an event carries the state from before it, so the release that turns the lock off still
// reports it. The press tells them apart: without the bit the lock is going on, with it off.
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

// --- Keys with Alt, Ctrl and Super -----------------------------------------------------------

struct ChordCase {
    const char* name;
    // The scripted button titles, as the mnemonics depend on the language.
    std::map<std::string, std::string> buttons;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> chords;
    // "pw" means that the chord typed nothing and that OK or the final Return accepted; nullopt
    // means that the chord cancelled.
    std::optional<std::string> result;
};

void PrintTo(const ChordCase& chordCase, std::ostream* out) {
    *out << chordCase.name;
}

using QtDialogChords = QtDialogCases<ChordCase>;

// "pw" typed, then the chords, each with the text a keyboard gives it; a
// dialog still open then is answered with Return.
TEST_P(QtDialogChords, PickAButtonOrTypeNothing) {
    const auto& chordCase = GetParam();
    // Has to be in place before the dialog is built, since the mnemonics are chosen from the
    // titles.
    standin::translations() = chordCase.buttons;
    const auto result = runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        type(field, "pw");
        for (const auto& [key, modifiers] : chordCase.chords) {
            // Qt's codes for letter keys are those of the capital letters, so Key_X gives "x" in
            // lower case.
            const QString text = QString(QChar(key)).toLower();
            // The chord goes in twice, by two ways. keyClick lets shortcuts and mnemonics have the
            // key first; the event sent below goes straight to the field with its text, so the
            // field itself has to refuse the letter.
            QTest::keyClick(&field, key, modifiers);
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            QApplication::sendEvent(&field, &press);
        }
        if (dialog.isVisible()) {
            // A mnemonic clicks its button after a moment, as a click shows.
            QTest::qWait(300);
        }
        if (dialog.isVisible()) {
            // An answer leaves the window up, so Return may also follow a chord that has already
            // answered. The expected nullopt of the cancelling rows holds because the first answer
            // stands.
            QTest::keyClick(&field, Qt::Key_Return);
        }
    });
    EXPECT_EQ(result, chordCase.result);
}

// Without the brackets the first letters are free for mnemonics: O and C in English, O and A in
// Dutch.
const std::map<std::string, std::string> english = {{"OK", "OK"}, {"Cancel", "Cancel"}};
const std::map<std::string, std::string> dutch = {{"OK", "OK"}, {"Cancel", "Annuleren"}};

// Alt+C cancels in English, but in Dutch no button has it, so nothing is typed and Return gives
// "pw". Shift alone is no command: its letter goes in by both ways, hence "pwxx".
INSTANTIATE_TEST_SUITE_P(
    Keys, QtDialogChords,
    testing::Values(
        ChordCase{"AltOAcceptsInEnglish", english, {{Qt::Key_O, Qt::AltModifier}}, "pw"},
        ChordCase{"AltCCancelsInEnglish", english, {{Qt::Key_C, Qt::AltModifier}}, std::nullopt},
        ChordCase{"AltOAcceptsInDutch", dutch, {{Qt::Key_O, Qt::AltModifier}}, "pw"},
        ChordCase{"AltACancelsInDutch", dutch, {{Qt::Key_A, Qt::AltModifier}}, std::nullopt},
        ChordCase{"AltCTypesNothingInDutch", dutch, {{Qt::Key_C, Qt::AltModifier}}, "pw"},
        ChordCase{"AltX", english, {{Qt::Key_X, Qt::AltModifier}}, "pw"},
        ChordCase{"AltShiftX", english, {{Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier}}, "pw"},
        ChordCase{"SuperX", english, {{Qt::Key_X, Qt::MetaModifier}}, "pw"},
        ChordCase{"CtrlAltX", english, {{Qt::Key_X, Qt::ControlModifier | Qt::AltModifier}}, "pw"},
        ChordCase{"CtrlX", english, {{Qt::Key_X, Qt::ControlModifier}}, "pw"},
        ChordCase{"ShiftXTypes", english, {{Qt::Key_X, Qt::ShiftModifier}}, "pwxx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtDialog, ControlVPastesAndControlAEditsWhileTheirLettersStayOut) {
    QGuiApplication::clipboard()->setText("pasted");
    const auto result = runPrompt(explanation, false, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        type(field, "typed ");
        // The text is the control character that a keyboard sends along with Ctrl+V. It must not
        // be typed beside the pasted text.
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
        QApplication::sendEvent(&field, &paste);
        // Select all, then a character that replaces the whole text.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01");
        QApplication::sendEvent(&field, &selectAll);
        // The paste followed "typed ", so 12 characters are selected. A control character or a
        // stray letter in the field would make it more.
        EXPECT_EQ(field.selectedText().size(), QString("typed pasted").size());
        type(field, QString::fromUtf8("\u00e4@\u20ac"));
        QTest::keyClick(&field, Qt::Key_Return);
    });
    // The typed characters replaced the selection, so nothing of the old text is left.
    EXPECT_EQ(result, "\u00e4@\u20ac");
}

// AltGr is not Alt: its characters come with no command modifier, and type.
TEST_F(QtDialog, CharactersOfTheThirdLevelType) {
    const auto result = runPrompt(explanation, false, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        // The last pair has Q as its key but another letter as its text: what is typed follows the
        // text, not the key.
        for (const auto& [key, text] : {std::pair{Qt::Key_Adiaeresis, u"\u00e4"},
                                        {Qt::Key_At, u"@"},
                                        {Qt::Key_Q, u"\u00e4"}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::GroupSwitchModifier,
                            QString::fromUtf16(text));
            QApplication::sendEvent(&field, &press);
        }
        QTest::keyClick(&field, Qt::Key_Return);
    });
    EXPECT_EQ(result, "\u00e4@\u00e4");
}

TEST_F(QtDialog, ButtonsShowTheirMnemonicsWhileScreenReadersHearPlainNames) {
    standin::translations() = dutch;
    runPrompt(explanation, false, [](QDialog& dialog) {
        for (const auto& [name, mnemonic] : {std::pair{"OK", "Alt+O"}, {"Annuleren", "Alt+A"}}) {
            QPushButton* button = buttonNamed(dialog, name);
            ASSERT_NE(button, nullptr) << name;
            // The mark is in the button's text for the eye, while the accessible name has none, or
            // a screen reader might read the '&' aloud.
            EXPECT_EQ(QKeySequence::mnemonic(button->text()).toString(), mnemonic);
            EXPECT_EQ(accessibleName(button), name);
        }
    });
}

// As GNOME's and KDE's dialogs show it: the Alt letter underlined while Alt is down.
TEST_F(QtDialog, TheMnemonicIsUnderlinedWhileAltIsHeld) {
    standin::translations() = english;
    runPrompt(explanation, false, [](QDialog& dialog) {
        QPushButton* ok = buttonNamed(dialog, "OK");
        ASSERT_NE(ok, nullptr);
        QLineEdit& field = passwordField(dialog);
        // The underline has no property to ask for, so the button is drawn and the pictures are
        // compared.
        const auto picture = [ok] { return ok->grab().toImage(); };
        // Sent to the field, which has the keyboard, and not to the button: the dialog has to
        // notice Alt wherever it arrives. The modifiers are those after the event, so a press has
        // Alt and a release has none.
        const auto sendAlt = [&field](QEvent::Type type, Qt::KeyboardModifiers modifiers) {
            QKeyEvent alt(type, Qt::Key_Alt, modifiers);
            QApplication::sendEvent(&field, &alt);
        };
        const QImage plain = picture();
        sendAlt(QEvent::KeyPress, Qt::AltModifier);
        const QImage held = picture();
        sendAlt(QEvent::KeyRelease, Qt::NoModifier);
        EXPECT_NE(held, plain);
        // The release brings back the very same picture, so the check before it saw the underline
        // and not some other lasting change.
        EXPECT_EQ(picture(), plain);
        // A release the window never saw: the next key without Alt ends it.
        sendAlt(QEvent::KeyPress, Qt::AltModifier);
        EXPECT_EQ(picture(), held);
        // This happens when Alt is let go in another window, for example after switching with
        // Alt+Tab. Without this rule the underline would stay.
        type(field, "a");
        EXPECT_EQ(picture(), plain);
    });
}

// --- Title and icon ---------------------------------------------------------------------------

TEST_F(QtDialog, TheWindowIsTamselsAndHasNothingToMinimiseOrMaximise) {
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Tamsel");
    runPrompt(explanation, false, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Tamsel");
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        // Equal limits fix the window's size, so there is nothing for a user to resize by hand
        // either.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    });
}

// The label that shows the alert's icon, or nothing.
QLabel* alertPicture(QDialog& dialog) {
    QLabel* picture = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Labels that show text have no pixmap. The loop goes on after a match, so with several
        // pictures the last one would be returned.
        if (!label->pixmap().isNull()) {
            picture = label;
        }
    }
    return picture;
}

QImage iconImage(const QIcon& icon, QSize size = {32, 32}) {
    // One pixel format for both sides, so that a comparison goes by the colours and not by how the
    // two images were stored.
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The icon beside the texts, the window's icon, and the theme's when it has one.
struct IconCase {
    // One theme with a single directory and a single file; whether that file is the one the dialog
    // wants decides between the theme's icon and the style's sign.
    const char* name;
    std::string file;  // the theme's only icon
    std::string theme; // its index.theme's directory entry
    bool themes;       // the dialog shows the theme's icon
    int pictureSize;   // the theme's, or 0: the message box's size
    // Not part of most rows; the last one names the fallback theme that Qt itself knows.
    std::string themeName = "test";
};

void PrintTo(const IconCase& iconCase, std::ostream* out) {
    *out << iconCase.name;
}

// The same colour as the fill #c81e28 in the SVG below (c8 is 200, 1e is 30, 28 is 40), so one
// check serves both kinds of file.
const QColor themeColor(200, 30, 40);

using QtDialogIcon = QtDialogCases<IconCase>;

TEST_P(QtDialogIcon, IsTheThemesPasswordIconOrTheInformationSign) {
    const auto& iconCase = GetParam();
    // Lives until the end of the test, as Qt may read the theme's files only when the icon is
    // drawn.
    TempDir themes;
    const std::string& named = iconCase.themeName;
    // Qt takes a folder for a theme by its index.theme, and looks for icons in the directories
    // listed there and described in sections of the same names.
    themes.write(named + "/index.theme", "[Icon Theme]\nName=" + named +
                                             "\nDirectories=icons\n\n[icons]\n" + iconCase.theme);
    // Made by hand, as QImage::save does not create missing folders.
    std::filesystem::create_directories(themes.path() / named / "icons");
    const QString file =
        QString::fromStdString((themes.path() / named / "icons" / iconCase.file).string());
    if (file.endsWith(".svg")) {
        themes.write(named + "/icons/" + iconCase.file,
                     "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                     "<rect width='16' height='16' fill='#c81e28'/></svg>");
    } else {
        QImage drawn(32, 32, QImage::Format_ARGB32);
        drawn.fill(themeColor);
        ASSERT_TRUE(drawn.save(file));
    }
    // The search paths and the theme's name are global to the application. Both are put back
    // below; a failed ASSERT in the action does not skip that, as it leaves the lambda alone.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path().string())});
    QIcon::setThemeName(QString::fromStdString(named));
    runPrompt(explanation, false, [&](QDialog& dialog) {
        const int size =
            dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        QLabel* picture = alertPicture(dialog);
        ASSERT_NE(picture, nullptr);
        const QImage shown = picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        if (iconCase.themes) {
            // The middle of the picture, away from edges that scaling may have blended.
            EXPECT_EQ(shown.pixelColor(shown.rect().center()), themeColor);
            // A picture the theme has only smaller is not blown up.
            EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize().width(),
                      iconCase.pictureSize ? iconCase.pictureSize : size);
        } else {
            // The sign as the style gives it at the message box's size: Qt 6.4
            // its 32 px picture, Qt 6.8 its largest scaled down to the size.
            EXPECT_EQ(shown,
                      iconImage(dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation),
                                QSize(size, size)));
        }
        // The window's icon and the picture beside the texts must come from the same source; one
        // pixel is enough to tell a plain theme colour from the sign.
        EXPECT_EQ(iconImage(dialog.windowIcon()).pixelColor(16, 16),
                  iconImage(QIcon(picture->pixmap())).pixelColor(16, 16));
        // The label has the full size even around a smaller picture, so the texts stand in the
        // same place with any theme.
        EXPECT_EQ(picture->size(), QSize(size, size));
        QLabel* message = labelShowing(dialog, title);
        ASSERT_NE(message, nullptr);
        EXPECT_LT(picture->geometry().right(), message->geometry().left());
        EXPECT_EQ(picture->geometry().top(), message->geometry().top());
    });
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

// The fixed 32 px picture is shown at 32 even if the message box's size is larger, while the SVG
// may be drawn up to 512 and so fills the size, which 0 stands for. In the last two rows the
// style's sign has to appear.
INSTANTIATE_TEST_SUITE_P(Themes, QtDialogIcon,
                         testing::Values(IconCase{"APicture", "dialog-password.png",
                                                  "Size=32\nType=Fixed\n", true, 32},
                                         // Breeze, KDE's theme, has its icons as SVG only.
                                         IconCase{"Scalable", "dialog-password.svg",
                                                  "Size=16\nType=Scalable\nMaxSize=512\n", true, 0},
                                         IconCase{"ThemeLacksIt", "something-else.png",
                                                  "Size=32\nType=Fixed\n", false, 0},
                                         // No desktop named a theme: Qt's fallback is not
                                         // searched, as it holds applications' icons.
                                         IconCase{"OnlyTheFallbackTheme", "dialog-password.png",
                                                  "Size=32\nType=Fixed\n", false, 0, "hicolor"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which of a theme's files the icon is drawn from, at the message box's size
// S: sizes are given as multiples of it, each file filled with its colour.
struct IconFile {
    std::string theme;
    // Relative, because the message box's size depends on the style: with a size of 32, 0.75
    // stands for a file of 24 pixels.
    double sizeOfS;
    std::string extension;
    QColor color;
};

struct IconChoiceCase {
    const char* name;
    std::vector<IconFile> files;
    // The colour of the file that must win. Files that may equally well be chosen share a colour.
    QColor shown;
};

void PrintTo(const IconChoiceCase& choice, std::ostream* out) {
    *out << choice.name;
}

const QColor red(200, 30, 40);
const QColor blue(30, 40, 200);

using QtDialogIconChoice = QtDialogCases<IconChoiceCase>;

TEST_P(QtDialogIconChoice, IsTheFileThatDrawsBestAtTheSizeShown) {
    const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    TempDir themes;
    // Maps each theme to its comma-separated list of directories, as the Directories line of its
    // index.theme needs it.
    std::map<std::string, std::string> directories;
    for (const IconFile& file : GetParam().files) {
        const int fileSize = static_cast<int>(file.sizeOfS * size);
        // Size and extension together, such as "32png", keep a PNG and an SVG of the same size in
        // different directories. The sections of the index are built by the same expression and
        // have to match.
        const std::string directory = std::to_string(fileSize) + file.extension;
        directories[file.theme] += (directories[file.theme].empty() ? "" : ",") + directory;
        const std::string path =
            file.theme + "/" + directory + "/dialog-password." + file.extension;
        if (file.extension == "svg") {
            // The drawing is 16 units wide whatever its directory says; an SVG is scaled to the
            // size at which it is drawn.
            themes.write(path, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                               "<rect width='16' height='16' fill='" +
                                   file.color.name().toStdString() + "'/></svg>");
        } else {
            QImage drawn(fileSize, fileSize, QImage::Format_ARGB32);
            drawn.fill(file.color);
            std::filesystem::create_directories((themes.path() / path).parent_path());
            ASSERT_TRUE(drawn.save(QString::fromStdString((themes.path() / path).string())));
        }
    }
    if (directories.contains("parent")) {
        // Reading the missing key creates it with an empty list, so the loop below writes an index
        // for this theme too, with nothing in it but the line that inherits.
        directories["child"]; // a theme of its own without the icon
    }
    for (const auto& [theme, list] : directories) {
        std::string index = "[Icon Theme]\nName=" + theme + "\nDirectories=" + list + "\n";
        if (theme == "child") {
            index += "Inherits=parent\n";
        }
        for (const IconFile& file : GetParam().files) {
            // A theme's index describes its own files alone, not those of the other theme.
            if (file.theme == theme) {
                const int fileSize = static_cast<int>(file.sizeOfS * size);
                index += "\n[" + std::to_string(fileSize) + file.extension +
                         "]\nSize=" + std::to_string(fileSize) + "\nType=Fixed\n";
            }
        }
        themes.write(theme + "/index.theme", index);
    }
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path().string())});
    // With files in "parent" the child is made the current theme, so the icon can be found only by
    // following Inherits.
    QIcon::setThemeName(QString::fromStdString(
        GetParam().files.front().theme == "parent" ? "child" : GetParam().files.front().theme));
    runPrompt(explanation, false, [&](QDialog& dialog) {
        QLabel* picture = alertPicture(dialog);
        ASSERT_NE(picture, nullptr);
        const QImage shown = picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // The files differ in nothing but colour and size, so the colour at the middle tells which
        // one was drawn.
        EXPECT_EQ(shown.pixelColor(shown.rect().center()), GetParam().shown);
    });
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

// PNGs at 0.75, 2 and 1.5 times the size leave open which of the two larger ones is taken, as both
// are red; the rule is that scaling down beats scaling up. A PNG also goes before an SVG of the
// same size.
INSTANTIATE_TEST_SUITE_P(
    Themes, QtDialogIconChoice,
    testing::Values(
        IconChoiceCase{
            "ThePngBeforeTheSvg", {{"test", 1, "png", red}, {"test", 1, "svg", blue}}, red},
        IconChoiceCase{
            "ThePngOfTheSize",
            {{"test", 0.5, "png", blue}, {"test", 1, "png", red}, {"test", 2, "png", blue}},
            red},
        IconChoiceCase{
            "ALargerPngBeforeASmallerOne",
            {{"test", 0.75, "png", blue}, {"test", 2, "png", red}, {"test", 1.5, "png", red}},
            red},
        IconChoiceCase{"TheSvgWhereThereIsNoPng", {{"test", 1, "svg", red}}, red},
        IconChoiceCase{"FromTheThemeItInherits", {{"parent", 1, "png", red}}, red}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The show-password toggle -----------------------------------------------------------------

// The field's button that takes the focus: the toggle; a failure when there is none.
QToolButton* revealToggle(QLineEdit& field) {
    for (QToolButton* button : field.findChildren<QToolButton*>()) {
        if (button->focusPolicy() != Qt::NoFocus) {
            return button;
        }
    }
    ADD_FAILURE() << "the field has no show-password toggle";
    // Gives the callers something to click, so a missing toggle ends in the failure above and not
    // in a crash.
    static QToolButton none;
    return &none;
}

// The field as it looks without the keyboard focus (so without a blinking cursor).
QImage looks(QDialog& dialog, QLineEdit& field) {
    // Takes the focus away from the field, so a case that goes on typing or selecting by keys has
    // to give it back. It finds the button by "[OK]" and so works only with unscripted texts.
    buttonNamed(dialog, "[OK]")->setFocus();
    return field.grab().toImage();
}

// Every way the field's text could leave it besides the pixels, as far as
// Qt tells: these must not change when the text shows.
struct Channels {
    // The mode stays Password while the text shows: the characters are drawn without the switch to
    // Normal, which would open the ways out listed here.
    QLineEdit::EchoMode echo;
    bool drag;
    bool undo;
    bool inputMethod;
    Qt::InputMethodHints hints;
    // What tells assistive software that this is a password field.
    bool passwordState;
    // The value and the text come through two different interfaces of the same object, so both are
    // kept.
    QString accessibleValue;
    QString accessibleText;
    bool operator==(const Channels&) const = default;
};

// Reads the state without changing it, so two results taken before and after a step can be
// compared as a whole.
Channels channels(QLineEdit& field) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    QAccessibleTextInterface* text = accessible->textInterface();
    return {field.echoMode(),
            field.dragEnabled(),
            field.isUndoAvailable(),
            field.testAttribute(Qt::WA_InputMethodEnabled),
            field.inputMethodHints(),
            bool(accessible->state().passwordEdit),
            accessible->text(QAccessible::Value),
            text->text(0, text->characterCount())};
}

TEST_F(QtDialog, TheToggleChangesThePixelsAndNothingElse) {
    const QString typed = "Wide lil";
    const auto answer = runPrompt(explanation, false, [&](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        QToolButton* toggle = revealToggle(field);
        type(field, typed);
        // Taken after typing, so that undo, value and text describe a filled field.
        const Channels masked = channels(field);
        const QImage maskedLooks = looks(dialog, field);
        EXPECT_EQ(accessibleName(toggle), "[Show password]");

        toggle->click();
        EXPECT_EQ(accessibleName(toggle), "[Hide password]");
        // The one difference allowed. The check after it compares every channel at once.
        EXPECT_NE(looks(dialog, field), maskedLooks);
        EXPECT_EQ(channels(field), masked);
        EXPECT_TRUE(masked.accessibleText.isEmpty());
        // A W stands in the typed text, so finding one in the value would mean that the value
        // gives the text away.
        EXPECT_FALSE(masked.accessibleValue.contains(u'W'));
        // Selecting and copying give the clipboard nothing; cutting only
        // deletes, as in any password field.
        field.setFocus();
        // A known text, so that an unchanged clipboard can be told from one that was cleared or
        // overwritten.
        QApplication::clipboard()->setText("held before");
        QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(field.text(), typed);
        // The text is still selected from Ctrl+A, so the cut empties the field; the next lines
        // check that it put nothing on the clipboard.
        QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(field.text(), "");
        EXPECT_EQ(QApplication::clipboard()->text(), "held before");
        type(field, typed);
        // Typing while the text shows must not open a channel either.
        EXPECT_EQ(channels(field), masked);

        toggle->click();
        EXPECT_EQ(accessibleName(toggle), "[Show password]");
        // Puts the cursor at the end and drops a selection, so the picture matches the one taken
        // right after the first typing.
        QTest::keyClick(&field, Qt::Key_End);
        EXPECT_EQ(looks(dialog, field), maskedLooks);
        QTest::keyClick(&field, Qt::Key_Return);
    });
    // Showing, hiding and retyping left the password itself as it was.
    EXPECT_EQ(answer, typed.toStdString());
}

TEST_F(QtDialog, TheShownPixelsAreTheTypedText) {
    std::vector<QImage> masked;
    std::vector<QImage> shown;
    // Two texts of the same length but very different widths, each in a dialog of its own.
    for (const QString typed : {"WWWW", "iiii"}) {
        runPrompt(explanation, false, [&](QDialog& dialog) {
            QLineEdit& field = passwordField(dialog);
            type(field, typed);
            masked.push_back(looks(dialog, field));
            revealToggle(field)->click();
            shown.push_back(looks(dialog, field));
        });
    }
    ASSERT_EQ(shown.size(), 2u);
    // While hidden, the field tells no more than the number of characters: equal lengths give
    // equal pictures.
    EXPECT_EQ(masked[0], masked[1]);
    EXPECT_NE(shown[0], shown[1]);
}

// Types the text and shows it; the middle of the cursor at its start, where
// the masked and the shown text begin alike.
QPoint revealedTextStart(QLineEdit& field, const QString& text) {
    type(field, text);
    field.setCursorPosition(0);
    // Taken while the text is still masked. The cursor at position 0 is in the same place either
    // way, so it gives both the left edge and the height for later clicks.
    const QPoint start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    revealToggle(field)->click();
    // Draws the shown text before the caller clicks into it, so the clicks meet what is on screen.
    field.repaint();
    return start;
}

// The point in the shown text just after its first characters.
QPoint after(const QLineEdit& field, const QPoint& start, const QString& before) {
    // The width of the characters before the point, in the field's own font, added to the start;
    // the height stays the same.
    return start + QPoint(field.fontMetrics().horizontalAdvance(before), 0);
}

TEST_F(QtDialog, AClickInTheShownTextPlacesTheCursorBetweenItsCharacters) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        const QPoint start = revealedTextStart(field, "WWWWiiii");
        // The masked text's characters are all alike; these are not.
        for (const QString before : {"WWWW", "WWWWii", "W"}) {
            QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier, after(field, start, before));
            // The expected position is the number of characters before the click, such as 6 for
            // "WWWWii". With the mask's equal dots, the wide W's and narrow i's would give other
            // numbers.
            EXPECT_EQ(field.cursorPosition(), before.size()) << before.toStdString();
        }
        // A middle click pastes where it places the cursor.
        QTest::mouseClick(&field, Qt::MiddleButton, Qt::NoModifier, after(field, start, "WWWWiii"));
        // The point is after "WWWWiii", seven characters.
        EXPECT_EQ(field.cursorPosition(), 7);
        const QPoint from = after(field, start, "W");
        const QPoint to = after(field, start, "WWWWi");
        QTest::mousePress(&field, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&field, to);
        // Sent by hand with the left button among those held, as that is what makes a move a drag.
        // From after the first character to after the fifth, it selects four.
        QMouseEvent drag(QEvent::MouseMove, QPointF(to), field.mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &drag);
        QTest::mouseRelease(&field, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(field.selectionStart(), 1);
        EXPECT_EQ(field.selectionLength(), 4);
    });
}

// A double click selects the word under the pointer and a third click
// everything, by where the shown text's characters are; the mask's narrow
// dots would put the pointer in the first word.
TEST_F(QtDialog, ADoubleClickInTheShownTextSelectsTheWordUnderThePointer) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        // In "iiiiii WW" the second word starts at 7 and has two characters. The point lies
        // between them, well inside that word.
        const QPoint onSecondWord = after(field, revealedTextStart(field, "iiiiii WW"), "iiiiii W");
        QTest::mouseDClick(&field, Qt::LeftButton, Qt::NoModifier, onSecondWord);
        EXPECT_EQ(field.selectionStart(), 7);
        EXPECT_EQ(field.selectionLength(), 2);
        // A press at the same place shortly after a double click counts as the third click, so
        // nothing slow may come between the two. It selects all 9 characters.
        QTest::mousePress(&field, Qt::LeftButton, Qt::NoModifier, onSecondWord);
        QTest::mouseRelease(&field, Qt::LeftButton, Qt::NoModifier, onSecondWord);
        EXPECT_EQ(field.selectionStart(), 0);
        EXPECT_EQ(field.selectionLength(), 9);
    });
}

// What an input method is told: the field's answer to the event that Qt's
// input method support sends it.
QVariant inputMethodAnswer(QLineEdit& field, Qt::InputMethodQuery query) {
    QInputMethodQueryEvent asked(query);
    QApplication::sendEvent(&field, &asked);
    return asked.value(query);
}

QRect inputMethodRect(QLineEdit& field, Qt::InputMethodQuery query) {
    // An answer that holds no rectangle gives an empty one, which the test rules out with isValid
    // before it uses the place.
    return inputMethodAnswer(field, query).toRect();
}

// The answers besides the cursor's and the selection's places.
std::vector<QVariant> otherInputMethodAnswers(QLineEdit& field) {
    std::vector<QVariant> answers;
    // An input method may be a separate process, so showing the text on screen must not make it
    // learn more, in particular not the surrounding text or the selection.
    for (const Qt::InputMethodQuery query :
         {Qt::ImEnabled, Qt::ImHints, Qt::ImCursorPosition, Qt::ImAnchorPosition,
          Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImMaximumTextLength, Qt::ImFont}) {
        answers.push_back(inputMethodAnswer(field, query));
    }
    return answers;
}

// The input method's cursor is where the shown text's cursor is drawn, also
// once the text scrolls.
TEST_F(QtDialog, TheInputMethodFindsTheCursorInTheShownText) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        field.setFocus();
        type(field, "WWWWiiii");
        field.setCursorPosition(0);
        // Measured while the text is masked and the cursor is at the start, the one place that
        // both ways of drawing share.
        const QRect start = inputMethodRect(field, Qt::ImCursorRectangle);
        ASSERT_TRUE(start.isValid());
        const std::vector<QVariant> masked = otherInputMethodAnswers(field);
        revealToggle(field)->click();
        field.setFocus();
        field.repaint();
        // Compared before the selection is set below, as the cursor and anchor positions are among
        // the answers.
        EXPECT_EQ(otherInputMethodAnswers(field), masked);
        const QFontMetrics metrics = field.fontMetrics();
        // The anchor is at 1 and the cursor at 5, so their places are the widths of "W" and
        // "WWWWi" from the start.
        field.setSelection(1, 4);
        field.repaint();
        EXPECT_NEAR(inputMethodRect(field, Qt::ImAnchorRectangle).center().x(),
                    start.center().x() + metrics.horizontalAdvance("W"), 2);
        // Two pixels of tolerance for the cursor's own width and for rounding in the font's
        // metrics.
        EXPECT_NEAR(inputMethodRect(field, Qt::ImCursorRectangle).center().x(),
                    start.center().x() + metrics.horizontalAdvance("WWWWi"), 2);
        EXPECT_NEAR(inputMethodRect(field, Qt::ImCursorRectangle).center().y(), start.center().y(),
                    1);

        // Far past the field's width: the shown text scrolls to keep the
        // cursor in view at its end, where the masked text would not.
        type(field, QString(40, u'W'));
        // The 40 letters replaced the four selected characters, so the cursor stands after the
        // 41st of 44, with "iii" still behind it.
        field.repaint();
        const QRect end = inputMethodRect(field, Qt::ImCursorRectangle);
        // The toggle's left edge is where the text's room ends.
        const int right = revealToggle(field)->geometry().left();
        EXPECT_LE(end.right(), right);
        // Within one W of that edge: the text scrolled no further than needed. A place computed
        // from the masked text would lie elsewhere.
        EXPECT_GE(end.left(), right - metrics.horizontalAdvance("W"));
    });
}

TEST_F(QtDialog, TheToggleIsReachedByTabAndPressedBySpace) {
    const auto answer = runPrompt(explanation, true, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        QToolButton* toggle = revealToggle(field);
        type(field, "ab");
        // The toggle comes straight after the field in the tab order, before the dialog's buttons.
        QTest::keyClick(&field, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), toggle);
        QTest::keyClick(toggle, Qt::Key_Space);
        EXPECT_EQ(accessibleName(toggle), "[Hide password]");
        QTest::keyClick(toggle, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), &field);
        // Coming back by Shift+Tab selects the field's whole text, as line edits do, and the c
        // would replace it. End drops the selection first.
        QTest::keyClick(&field, Qt::Key_End);
        type(field, "c");
        QTest::keyClick(&field, Qt::Key_Return);
    });
    EXPECT_EQ(answer, "abc");
}

TEST_F(QtDialog, EveryDialogStartsWithThePasswordHidden) {
    // The first round ends with the password shown, so the second would start that way if the
    // state were kept anywhere.
    for (int run = 0; run < 2; ++run) {
        runPrompt(explanation, false, [](QDialog& dialog) {
            QToolButton* toggle = revealToggle(passwordField(dialog));
            EXPECT_EQ(accessibleName(toggle), "[Show password]");
            toggle->click();
        });
    }
}

TEST_F(QtDialog, TheCapsLockSignShowsBesideTheToggle) {
    runPrompt(explanation, false, [](QDialog& dialog) {
        QLineEdit& field = passwordField(dialog);
        revealToggle(field)->click();
        // The sign comes while the password is already showing, which is when both have to share
        // the field.
        sendKeys(field, {{QEvent::KeyPress, Qt::Key_A, lockMask}});
        QToolButton* sign = visibleSign(field);
        ASSERT_NE(sign, nullptr);
        const QRect toggle = revealToggle(field)->geometry();
        EXPECT_TRUE(field.rect().contains(toggle));
        EXPECT_TRUE(field.rect().contains(sign->geometry()));
        // The toggle keeps the trailing end.
        EXPECT_LE(sign->geometry().right(), toggle.left());
    });
}

// --- What screen readers are told ----------------------------------------------------------------

// The named parts under the dialog, in the order a screen reader meets them.
std::vector<AccessibleNode> namedParts(QDialog& dialog) {
    std::vector<AccessibleNode> nodes;
    collectAccessible(QAccessible::queryAccessibleInterface(&dialog), nodes);
    // Layout containers and other objects without a name are dropped, so the list is what a user
    // would hear.
    std::erase_if(nodes, [](const AccessibleNode& node) { return node.name.isEmpty(); });
    return nodes;
}

TEST_F(QtDialog, ScreenReadersMeetThePartsInTheOrderTheyShow) {
    runPrompt(explanation, true, [](QDialog& dialog) {
        const std::vector<AccessibleNode> expected = {
            {QAccessible::StaticText, QString::fromStdString(title), false},
            {QAccessible::StaticText, QString::fromStdString(explanation), false},
            {QAccessible::EditableText, "[Password]", true},
            {QAccessible::PushButton, "[Show password]", false},
            {QAccessible::StaticText, QString::fromStdString(hint), false},
            {QAccessible::PushButton, "[OK]", false},
            {QAccessible::PushButton, "[Cancel]", false},
        };
        // Compares order and completeness: an extra named part fails as much as a missing one, the
        // toggle included.
        EXPECT_EQ(namedParts(dialog), expected);
    });
}

struct DescriptionCase {
    const char* name;
    std::string text;
    bool withHint;
    // What the dialog and the field are described by.
    std::string dialogDescription;
    // The explanation, and on a line of its own the hint when there is one.
    std::string fieldDescription;
};

void PrintTo(const DescriptionCase& descriptionCase, std::ostream* out) {
    *out << descriptionCase.name;
}

using QtDialogDescriptions = QtDialogCases<DescriptionCase>;

TEST_P(QtDialogDescriptions, TellTheExplanationWithTheDialogAndTheField) {
    const auto& descriptionCase = GetParam();
    runPrompt(descriptionCase.text, descriptionCase.withHint, [&](QDialog& dialog) {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
        EXPECT_EQ(window->role(), QAccessible::Dialog);
        EXPECT_TRUE(window->state().modal);
        // The accessible name is the question that the dialog asks, not the "Tamsel" of its title
        // bar.
        EXPECT_EQ(window->text(QAccessible::Name).toStdString(), title);
        EXPECT_EQ(window->text(QAccessible::Description).toStdString(),
                  descriptionCase.dialogDescription);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&passwordField(dialog));
        EXPECT_EQ(field->text(QAccessible::Name), "[Password]");
        EXPECT_EQ(field->text(QAccessible::Description).toStdString(),
                  descriptionCase.fieldDescription);
        if (auto* view = dialog.findChild<QPlainTextEdit*>()) {
            // Only the long texts have the view. It takes its name from the title, since its
            // content is too long to serve as one.
            EXPECT_EQ(accessibleName(view).toStdString(), title);
        }
    });
}

// 45 characters 40 times, 1800 in all, so it has to be cut. 22 whole sentences end at 990, and the
// last space up to index 1000 is at 999, after "The quick", so 999 characters and the ellipsis are
// told.
const std::string longText = repeated("The quick brown fox jumps over the lazy dog. ", 40);
// A long text is told up to its last word within 1000 characters.
const std::string longTextTold = longText.substr(0, longText.rfind(' ', 1000)) + "\u2026";

// A short explanation is a label, so the dialog's own description is empty and it is not read
// twice. Without spaces there is no word to end at, and the cut falls at exactly 1000. With no
// explanation the hint stands alone, without a line break before it.
INSTANTIATE_TEST_SUITE_P(
    Texts, QtDialogDescriptions,
    testing::Values(
        // A label in the dialog is read with it.
        DescriptionCase{"Short", explanation, false, "", explanation},
        DescriptionCase{"ShortWithHint", explanation, true, "", explanation + "\n" + hint},
        DescriptionCase{"Long", longText, false, longTextTold, longTextTold},
        DescriptionCase{"LongWithHint", longText, true, longTextTold, longTextTold + "\n" + hint},
        DescriptionCase{"LongWithoutSpaces", repeated("x", 3000), false,
                        repeated("x", 1000) + "\u2026", repeated("x", 1000) + "\u2026"},
        DescriptionCase{"Empty", "", true, "", hint}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Every text the program looks up is in both tables ----------------------------------------

// The keys of every lookup: the six messages, and the dialog with its hint,
// the Caps Lock sign showing and the password shown.
std::set<std::string> keysLookedUp() {
    for (const PromptAction action :
         {PromptAction::update, PromptAction::uninstall, PromptAction::adopt, PromptAction::trash,
          PromptAction::restore, PromptAction::startup}) {
        // The message itself is of no interest here; the call is made for the lookup that it logs.
        messageForAction(action);
    }
    runPrompt(explanation, true, [](QDialog& dialog) {
        sendKeys(passwordField(dialog), {{QEvent::KeyPress, Qt::Key_A, lockMask}});
        EXPECT_NE(visibleSign(passwordField(dialog)), nullptr);
        // The toggle's second name is looked up only once the password shows, and the sign's text
        // needs the lock, so the dialog is brought into both states.
        revealToggle(passwordField(dialog))->click();
    });
    std::set<std::string> keys;
    const std::string prefix = "localizedText(";
    for (const std::string& call : takeCalls()) {
        if (call.starts_with(prefix)) {
            // Takes the key out of "localizedText(key)": the prefix goes, and with the - 1 the
            // closing bracket. The set drops repeated lookups.
            keys.insert(call.substr(prefix.size(), call.size() - prefix.size() - 1));
        }
    }
    return keys;
}

TEST_F(QtDialog, EveryKeyLookedUpIsInBothTables) {
    const std::set<std::string> keys = keysLookedUp();
    // Six messages and eight texts of the dialog: title, hint, field name, OK, Cancel, show, hide
    // and the Caps Lock sign. A new text changes this number and needs an entry in both tables.
    ASSERT_EQ(keys.size(), 14u);
    for (const std::string language : {"en", "nl"}) {
        const auto folder = Bundle::mainBundle().pathForResource(language, "lproj");
        ASSERT_TRUE(folder) << language;
        const auto bytes = contentsOfFile(*folder + "/Localizable.strings");
        // A file that cannot be read and one that cannot be parsed both end as nullopt, and the
        // ASSERT below names the language.
        const auto table = bytes ? parseStringsTable(*bytes) : std::nullopt;
        ASSERT_TRUE(table) << language;
        // Together with the check of each key this shows that the table has no entry that the
        // program no longer looks up.
        EXPECT_EQ(table->size(), keys.size()) << language;
        for (const std::string& key : keys) {
            EXPECT_TRUE(table->contains(key)) << language << ": " << key;
        }
        // English shows each key as it is, but for the hint, which names what
        // a Linux machine has; no language speaks of Touch ID.
        for (const auto& [key, value] : *table) {
            if (language == "en" && key != hintKey) {
                EXPECT_EQ(key, value);
            }
            EXPECT_EQ(value.find("Touch ID"), std::string::npos) << language << ": " << value;
        }
        // The hint has two parts joined by a dash with spaces around it, and each translation has
        // to keep that form.
        EXPECT_NE(table->at(hintKey).find(" \u2014 "), std::string::npos) << language;
    }
}

// --- The toolkit's pieces on their own --------------------------------------------------------

TEST(QtTextField, SizeThatFitsGrowsWithTheTextAtAFixedWidth) {
    std::vector<Size> sizes;
    for (const std::string& text : {hint, repeated(hint + " ", 3), repeated(hint + " ", 9)}) {
        auto label = TextField::labelWithString(text);
        label->setLineBreakMode(LineBreakMode::byWordWrapping);
        // 0 means no limit on the number of lines, so the height can grow with the text.
        label->setMaximumNumberOfLines(0);
        label->setPreferredMaxLayoutWidth(300);
        sizes.push_back(label->sizeThatFits({300, DBL_MAX}));
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_LE(sizes[i].width, 300) << i;
        // The first size is compared with 0 and the later ones with the size before, so the
        // heights must rise strictly.
        EXPECT_GT(sizes[i].height, i == 0 ? 0 : sizes[i - 1].height) << i;
    }
}

TEST(QtTextField, ALineLimitCapsTheHeight) {
    auto label = TextField::labelWithString(repeated(hint + " ", 9));
    label->setLineBreakMode(LineBreakMode::byWordWrapping);
    label->setPreferredMaxLayoutWidth(300);
    // Measured before the limit is set on the same label, so the two heights differ by the limit
    // alone.
    const double unlimited = label->sizeThatFits({300, DBL_MAX}).height;
    label->setMaximumNumberOfLines(2);
    const double limited = label->sizeThatFits({300, DBL_MAX}).height;
    // Nine copies of the hint take far more than six lines at this width, so two lines come to
    // less than a third of the height.
    EXPECT_LT(limited, unlimited / 3);
    EXPECT_GT(limited, 0);
}

TEST(QtStackView, TheWidthConstraintHoldsTheFieldInAWiderStack) {
    auto alert = Alert::init();
    auto field = SecureTextField::initWithFrame({{0, 0}, {300, 24}});
    auto stack = StackView::stackViewWithViews({field, TextField::labelWithString(hint)});
    stack->setOrientation(UserInterfaceLayoutOrientation::vertical);
    // The stack is given 420, more than the 300 that the constraint allows the field, so the two
    // widths cannot be met by one value.
    stack->setFrame({{0, 0}, {420, 80}});
    field->widthAnchor()->constraintEqualToConstant(300)->setActive(true);
    alert->setAccessoryView(stack);
    runAlert(*alert, [](QDialog& dialog) {
        QLineEdit& lineEdit = passwordField(dialog);
        EXPECT_EQ(lineEdit.width(), 300);
        // The stack may grow with the alert but must not shrink to the field's width.
        EXPECT_GE(lineEdit.parentWidget()->width(), 420);
        EXPECT_GE(lineEdit.parentWidget()->height(), 80);
    });
}

// An alert with the field as its accessory view, alone or in a stack.
std::shared_ptr<Alert> alertHolding(const std::shared_ptr<SecureTextField>& field, bool inStack) {
    auto alert = Alert::init();
    // The only button, so Return in the field gives alertFirstButtonReturn.
    alert->addButtonWithTitle("OK");
    if (inStack) {
        alert->setAccessoryView(
            StackView::stackViewWithViews({field, TextField::labelWithString(hint)}));
    } else {
        alert->setAccessoryView(field);
    }
    // Gives the field the keyboard when the alert opens, so the tests can type and press Return
    // without a click.
    alert->window()->setInitialFirstResponder(field);
    return alert;
}

TEST(QtOwnership, TheFieldOutlivesTheAlertWhileHeld) {
    for (const bool inStack : {false, true}) {
        // The test keeps its own reference to the field, beside the one that goes to the alert or,
        // in the second round, to the stack.
        auto field = SecureTextField::initWithFrame({{0, 0}, {300, 24}});
        auto alert = alertHolding(field, inStack);
        runAlert(*alert, [](QDialog& dialog) {
            type(passwordField(dialog), "kept");
            QTest::keyClick(&passwordField(dialog), Qt::Key_Return);
        });
        // Releases the alert and what it held. The text must then come from the field itself, not
        // from a widget that goes with the dialog.
        alert.reset();
        EXPECT_EQ(shownDialog(), nullptr);
        EXPECT_EQ(field->stringValue(), "kept") << inStack;
    }
}

// The answer goes out before any teardown: OK, Escape and closing leave the
// window up, and its release leaves it to the next turn of the event loop,
// which the program, ending with the answer, never takes. (On Wayland, with
// Qt 6.4, hiding it raced with Qt's frame-callback thread.)
TEST(QtOwnership, AnAnswerLeavesTheWindowUpUntilTheEventLoopTurnsAgain) {
    // Return accepts, while Escape and closing give the same abort response; a caller cannot tell
    // those two apart by it.
    const struct {
        const char* name;
        std::function<void(QDialog&)> answer;
        ModalResponse response;
    } answers[]{
        {"Return", [](QDialog& dialog) { QTest::keyClick(&passwordField(dialog), Qt::Key_Return); },
         alertFirstButtonReturn},
        {"Escape", [](QDialog& dialog) { QTest::keyClick(&passwordField(dialog), Qt::Key_Escape); },
         modalResponseAbort},
        {"close", [](QDialog& dialog) { dialog.close(); }, modalResponseAbort},
    };
    for (const auto& [name, answer, response] : answers) {
        SCOPED_TRACE(name);
        auto field = SecureTextField::initWithFrame({{0, 0}, {300, 24}});
        auto alert = alertHolding(field, false);
        // Turns null by itself when the dialog is deleted, which is how the test sees the moment
        // of deletion without touching freed memory.
        QPointer<QDialog> dialog;
        // Not done with actOnceShown, which would hide the dialog after the answer, the very thing
        // that must not happen here.
        QTimer::singleShot(0, [&] {
            dialog = shownDialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            type(passwordField(*dialog), "kept");
            answer(*dialog);
        });
        EXPECT_EQ(alert->runModal(), response);
        // First check: the answer is out, the alert is still held, and the window is there. The
        // second follows the release of the alert and expects the same.
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        alert.reset();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->stringValue(), "kept");
        // Delivers the pending deletions, as the next turn of an event loop would. Only now may
        // the dialog go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
        // The field has its text even after the widget that showed it is deleted.
        EXPECT_EQ(field->stringValue(), "kept");
    }
}

TEST(QtOwnership, TheAlertKeepsTheViewsItWasGiven) {
    // The field is handed over as a temporary and the stack is made inside alertHolding, so after
    // this line the test holds neither. If the alert did not own them, the field and the hint
    // would be missing when the dialog shows.
    auto alert = alertHolding(SecureTextField::initWithFrame({{0, 0}, {300, 24}}), true);
    const auto response = runAlert(*alert, [](QDialog& dialog) {
        EXPECT_NE(labelShowing(dialog, hint), nullptr);
        QTest::keyClick(&passwordField(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(response, alertFirstButtonReturn);
}

} // namespace
