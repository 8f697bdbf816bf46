// The dialog's own title bar, on Qt's offscreen platform: what it shows, how
// its close button ends the dialog, and its colours in either palette.
#include "platform/run/startup_environment.h"
#include "platform/toolkit/qt/desktop/palette.h"
#include "platform/toolkit/qt/window/alert.h"
#include "platform/toolkit/qt/window/title_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform::qt;

namespace {

class OffscreenQt : public testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::prepareStartupEnvironment();
        static int argc = 1;
        static char name[] = "title_bar_test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

  private:
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const offscreenQt = testing::AddGlobalTestEnvironment(new OffscreenQt);

// The alert's dialog with the bar it gets where the compositor draws no frame.
struct BarredDialog {
    BarredDialog() {
        dialog.setWindowTitle(QStringLiteral("Tamsel"));
        dialog.message.setText(QStringLiteral("Tamsel needs your password"));
        dialog.titleBar = addTitleBar(dialog, dialog.column);
        dialog.show();
        QApplication::processEvents();
    }
    AlertDialog dialog;
    TitleBar& bar() { return *dialog.titleBar; }
};

std::string accessibleName(QObject& object) {
    return QAccessible::queryAccessibleInterface(&object)->text(QAccessible::Name).toStdString();
}

} // namespace

TEST(QtTitleBar, ShowsTheWindowsTitleAndFollowsItsChanges) {
    BarredDialog shown;
    EXPECT_EQ(shown.bar().title().text().toStdString(), "Tamsel");
    shown.dialog.setWindowTitle(QStringLiteral("Tamsel 2"));
    EXPECT_EQ(shown.bar().title().text().toStdString(), "Tamsel 2");
}

TEST(QtTitleBar, SpansTheWindowAboveEverythingElse) {
    BarredDialog shown;
    const QRect bar = shown.bar().geometry();
    // Inside the window's one-pixel edge, across its whole width.
    EXPECT_EQ(bar.topLeft(), QPoint(1, 1));
    EXPECT_EQ(bar.width(), shown.dialog.width() - 2);
    for (QWidget* part :
         {static_cast<QWidget*>(&shown.dialog.message), static_cast<QWidget*>(&shown.dialog.icon),
          static_cast<QWidget*>(&shown.dialog.buttons)}) {
        EXPECT_GE(part->geometry().top(), bar.bottom()) << part->metaObject()->className();
    }
    // The close button at the right end, the title in the middle.
    const QRect button = shown.bar().closeButton().geometry();
    EXPECT_GT(button.left(), bar.width() / 2);
    EXPECT_NEAR(shown.bar().title().geometry().center().x(), bar.width() / 2, 2);
}

TEST(QtTitleBar, ItsCloseButtonEndsTheDialogAsTheWindowManagersCloseDoes) {
    BarredDialog shown;
    QSignalSpy finished(&shown.dialog, &QDialog::finished);
    QTest::mouseClick(&shown.bar().closeButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    ASSERT_NE(shown.dialog.endedBy, nullptr);
    EXPECT_EQ(std::string(shown.dialog.endedBy), "window closed");
}

TEST(QtTitleBar, AScreenReaderReadsTheTitleAndTheCloseButtonsName) {
    BarredDialog shown;
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(&shown.bar().closeButton());
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(accessibleName(shown.bar().closeButton()), "Close");
    EXPECT_EQ(accessibleName(const_cast<QLabel&>(shown.bar().title())), "Tamsel");
    // The keyboard keeps to the field and the buttons; Escape closes.
    EXPECT_EQ(shown.bar().closeButton().focusPolicy(), Qt::NoFocus);
}

// The bar, its line under it and the window's edge stand apart from the
// window in whichever palette is in force, also one set after it showed.
TEST(QtTitleBar, ItsShadesFollowThePaletteInForce) {
    const QPalette light = QApplication::palette();
    BarredDialog shown;
    for (const auto& [name, palette] :
         {std::pair{"light", light}, std::pair{"dark", darkPalette()}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        QApplication::processEvents();
        const QImage picture = shown.dialog.grab().toImage();
        const QColor window = palette.color(QPalette::Window);
        const QColor bar = picture.pixelColor(4, 4);
        const QColor edge = picture.pixelColor(0, picture.height() / 2);
        const QColor body = picture.pixelColor(4, picture.height() - 4);
        EXPECT_EQ(body, window);
        // Nearer the text colour than the window is: darker on light, lighter on dark.
        const QColor text = palette.color(QPalette::WindowText);
        EXPECT_LT(contrastRatio(bar, text), contrastRatio(window, text));
        EXPECT_GE(contrastRatio(edge, window), 1.5);
        EXPECT_LT(contrastRatio(edge, text), contrastRatio(bar, text));
    }
    QApplication::setPalette(light);
}
