// The dialog's colours and theme choice, without a display: Qt's palettes are
// plain values.
#include "platform/toolkit/qt/desktop/palette.h"
#include "platform/toolkit/qt/desktop/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

using namespace platform::qt;

namespace {

// Breeze Dark as Qt 6.4's KDE theme reads it from kdeglobals: it sets no
// placeholder, which stays at Qt's value for a light palette.
QPalette breezeDark() {
    QPalette palette;
    // Taken from the default palette before the next line replaces it. Read afterwards, it would
    // be a placeholder derived from the dark colours, and the clash that this palette brings to
    // the tests would be gone.
    const QColor placeholder = palette.color(QPalette::PlaceholderText);
    palette = QPalette(QColor(49, 54, 59), QColor(42, 46, 50));
    palette.setColor(QPalette::WindowText, QColor(252, 252, 252));
    palette.setColor(QPalette::Text, QColor(252, 252, 252));
    palette.setColor(QPalette::Base, QColor(27, 30, 32));
    palette.setColor(QPalette::PlaceholderText, placeholder);
    return palette;
}

// Sets one text colour on one background in the roles that the tests compare. A colour set without
// a group goes to the active, inactive and disabled groups alike, so disabled text is no dimmer
// here than active text.
QPalette twoColours(QColor text, QColor background) {
    QPalette palette(background, background);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, text);
    }
    // The constructor picks a Base of its own from the window's brightness, so it has to be set to
    // the background here.
    palette.setColor(QPalette::Base, background);
    return palette;
}

// The keys name the failing palette through SCOPED_TRACE. The hardest is grey_on_grey: its text
// has a contrast of only about 3.3 to its background, less than the 4.5 that the hint must reach
// there.
std::map<std::string, QPalette> palettes() {
    return {
        {"light", QPalette(QColor(0xef, 0xef, 0xef))},
        {"dark", darkPalette()},
        {"breeze_dark", breezeDark()},
        {"high_contrast_black_on_white", twoColours(Qt::black, Qt::white)},
        {"high_contrast_white_on_black", twoColours(Qt::white, Qt::black)},
        {"grey_on_grey", twoColours(QColor(0x70, 0x70, 0x70), QColor(0x20, 0x20, 0x20))},
    };
}

} // namespace

TEST(QtPalette, ContrastFollowsWcag) {
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, the top of
    // the scale. Equal colours give 1, the bottom.
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST(QtPalette, SecondaryTextIsReadableAndStillSecondaryOnEveryPalette) {
    for (const auto& [name, original] : palettes()) {
        SCOPED_TRACE(name);
        const QPalette palette = withReadablePlaceholder(original);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor base = palette.color(group, QPalette::Base);
            const QColor placeholder = palette.color(group, QPalette::PlaceholderText);
            EXPECT_GE(contrastRatio(placeholder, base), 3.0);
            // The upper bound is 4.0 or the text's own contrast, whichever is higher. On
            // grey_on_grey the text has about 3.3, so the placeholder must land between 3.0 and
            // 4.0; on black and white the bound is 21.
            EXPECT_LE(contrastRatio(placeholder, base),
                      std::max(4.0, contrastRatio(palette.color(group, QPalette::Text), base)));
        }
        const QColor window = palette.color(QPalette::Window);
        const QColor hint = secondaryTextColor(palette);
        EXPECT_GE(contrastRatio(hint, window), 4.5);
        // On grey_on_grey the hint has to stand out more than the text itself, from 4.5 up to 5.5.
        EXPECT_LE(contrastRatio(hint, window),
                  std::max(5.5, contrastRatio(palette.color(QPalette::WindowText), window)));
    }
}

// The bounds of the test before still allow a placeholder equal to the text; on a light palette,
// with contrast to spare, the two must differ.
TEST(QtPalette, SecondaryTextIsDimmerThanTheTextWhereThereIsRoom) {
    const QPalette palette = withReadablePlaceholder(QPalette(QColor(0xef, 0xef, 0xef)));
    EXPECT_NE(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Text));
    EXPECT_NE(secondaryTextColor(palette), palette.color(QPalette::WindowText));
}

TEST(QtPalette, DarkIsDarkAndEveryTextReadsOnItsBackground) {
    const QPalette palette = darkPalette();
    // QColor's lightness runs from 0 to 255, so 60 is under a quarter of the way up.
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 60);
    EXPECT_LT(palette.color(QPalette::Base).lightness(), 60);
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base}};
    for (const auto& [text, background] : pairs) {
        // The trace shows the number of the text role, as the pairs have no names.
        SCOPED_TRACE(int(text));
        EXPECT_GE(contrastRatio(palette.color(text), palette.color(background)), 4.5);
    }
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    EXPECT_LT(contrastRatio(disabled, palette.color(QPalette::Base)),
              contrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)));
}

TEST(QtTheme, QtsBuiltInThemeForTheDesktop) {
    // The desktop is a colon-separated list in which unknown names are passed over: "ubuntu:GNOME"
    // gives gnome, and "KDE:GNOME" goes by its first entry. Case does not matter, and a list with
    // no known name gives generic.
    const std::map<std::string, std::string> cases = {
        {"", "generic"},
        {"GNOME", "gnome"},
        {"ubuntu:GNOME", "gnome"},
        {"X-Cinnamon", "gnome"},
        {"XFCE", "gnome"},
        {"MATE", "gnome"},
        {"KDE", "kde"},
        {"kde", "kde"},
        {"KDE:GNOME", "kde"},
        {"sway", "generic"},
        {"GNOME-Flashback:GNOME", "gnome"},
        {":", "generic"},
    };
    for (const auto& [desktop, theme] : cases) {
        EXPECT_EQ(builtInThemeName(desktop), theme) << desktop;
    }
}

// A plugin folder whose one theme plugin answers to "KDE".
TEST(QtTheme, ABuiltInThemeWhoseNameAPluginClaimsGivesWayToTheGenericOne) {
    const QStringList withPlugin{STANDIN_THEME_FOLDER};
    const QStringList nowhere{STANDIN_THEME_FOLDER "/none"};
    struct Case {
        const char* desktop;
        QStringList folders;
        std::string theme;
    };
    // Only the first row has a plugin that claims the very theme the desktop would get, so only
    // there does the choice change from kde to generic.
    const std::map<std::string, Case> cases = {
        {"KdeWithThePlugin", {"KDE", withPlugin, "generic"}},
        {"KdeWithoutIt", {"KDE", nowhere, "kde"}},
        {"GnomeWithAPluginForKde", {"GNOME", withPlugin, "gnome"}},
        {"NoDesktop", {"", withPlugin, "generic"}},
    };
    for (const auto& [name, row] : cases) {
        EXPECT_EQ(unclaimedThemeName(row.desktop, row.folders), row.theme) << name;
    }
    EXPECT_TRUE(themePluginClaims("kde", withPlugin));
    EXPECT_FALSE(themePluginClaims("gnome", withPlugin));
}

TEST(QtTheme, GnomesFontNameGivesFamilyAndSize) {
    // The last word is the size and what stands before it the family, so "Noto Sans CJK JP 10.5"
    // splits before 10.5. A missing size, a missing family and a size of 0 give no font.
    const std::map<std::string, std::optional<std::pair<std::string, double>>> cases = {
        {"Cantarell 11", std::pair{"Cantarell", 11.0}},
        {"Noto Sans CJK JP 10.5", std::pair{"Noto Sans CJK JP", 10.5}},
        {" Cantarell  12 ", std::pair{"Cantarell", 12.0}},
        {"Cantarell", std::nullopt},
        {"11", std::nullopt},
        {"Cantarell 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const std::optional<QFont> font = gnomeInterfaceFont(name);
        ASSERT_EQ(font.has_value(), expected.has_value());
        if (font) {
            EXPECT_EQ(font->family().toStdString(), expected->first);
            EXPECT_DOUBLE_EQ(font->pointSizeF(), expected->second);
        }
    }
}
