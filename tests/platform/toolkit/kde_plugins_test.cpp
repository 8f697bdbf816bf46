// The application made as the program makes it, for a KDE session, where
// plugins in Qt's plugin path answer to what the session names: a theme
// plugin to the name of Qt's built-in KDE theme, a style plugin to the
// session's style. Neither is ever loaded, by Qt nor while the theme is
// chosen, and the dialog keeps Qt's own Fusion style.
#include "platform/run/startup_environment.h"
#include "platform/toolkit/toolkit.h"

#include <QApplication>
#include <QStyle>

#include "loaded_library.h"

#include <gtest/gtest.h>

namespace {

class KdeSessionWithPlugins : public testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_PLUGIN_PATH", STANDIN_PLUGINS);
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "6");
        // As a user's environment may ask for it (Qt's offscreen platform
        // has no KDE theme to name it).
        qputenv("QT_STYLE_OVERRIDE", "Breeze");
        platform::prepareStartupEnvironment();
        platform::Application::sharedApplication();
    }
};

[[maybe_unused]] const auto* const kdeSession =
    testing::AddGlobalTestEnvironment(new KdeSessionWithPlugins);

TEST(QtThemePlugin, ThatAnswersToTheDesktopsThemeIsNotLoaded) {
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_FALSE(isLoaded(STANDIN_THEME_PLUGIN));
}

TEST(QtStylePlugin, ThatAnswersToTheSessionsStyleIsNotLoaded) {
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(QApplication::style()->name(), "fusion");
    EXPECT_FALSE(isLoaded(STANDIN_STYLE_PLUGIN));
}

} // namespace
