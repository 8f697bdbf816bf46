// The application made as the program makes it, for a KDE session, where a
// theme plugin in Qt's plugin path answers to the name of Qt's built-in KDE
// theme: that plugin is never loaded, by Qt nor while the theme is chosen.
#include "platform/run/startup_environment.h"
#include "platform/toolkit/toolkit.h"

#include <QApplication>

#include "loaded_library.h"

#include <gtest/gtest.h>

namespace {

class KdeSessionWithAThemePlugin : public testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_PLUGIN_PATH", STANDIN_PLUGINS);
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "6");
        platform::prepareStartupEnvironment();
        platform::Application::sharedApplication();
    }
};

[[maybe_unused]] const auto* const kdeSession =
    testing::AddGlobalTestEnvironment(new KdeSessionWithAThemePlugin);

TEST(QtThemePlugin, ThatAnswersToTheDesktopsThemeIsNotLoaded) {
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_FALSE(isLoaded(STANDIN_THEME_PLUGIN));
}

} // namespace
