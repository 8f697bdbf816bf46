// The application made as the program makes it, for a KDE session, where a
// style plugin in Qt's plugin path answers to the style that the session
// names: the dialog keeps Qt's own Fusion style, and the plugin is never
// loaded.
#include "platform/run/startup_environment.h"
#include "platform/toolkit/toolkit.h"

#include <QApplication>
#include <QStyle>

#include "loaded_library.h"

#include <gtest/gtest.h>

namespace {

class KdeSessionWithAStylePlugin : public testing::Environment {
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
    testing::AddGlobalTestEnvironment(new KdeSessionWithAStylePlugin);

TEST(QtStylePlugin, ThatAnswersToTheSessionsStyleIsNotLoaded) {
    ASSERT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(QApplication::style()->name(), "fusion");
    EXPECT_FALSE(isLoaded(STANDIN_STYLE_PLUGIN));
}

} // namespace
