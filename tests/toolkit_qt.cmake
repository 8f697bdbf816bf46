# The real password dialog on the Qt toolkit, in process on Qt's offscreen
# platform, which the test selects itself before it makes the application
# object. The hint decision and the text lookup are stand-ins.
find_package(Qt6 REQUIRED COMPONENTS Test)

tamsel_test(toolkit_qt_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/toolkit/toolkit_qt_test.cpp
            ${src}/dialog/password_prompt.cpp ${src}/wording/prompt_action.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/standin_localization.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/standin_touch_id.cpp
    LIBRARIES tamsel_toolkit_qt tamsel_foundation tamsel_run Qt6::Widgets Qt6::Test Qt6::GuiPrivate)

# The dialog's colours and its choice of Qt's built-in theme.
tamsel_test(palette_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/toolkit/palette_test.cpp
    LIBRARIES tamsel_toolkit_qt Qt6::Gui)

# A theme plugin that answers to "kde", in a plugin folder of the tests' own.
set(TAMSEL_STANDIN_PLUGINS ${PROJECT_BINARY_DIR}/tests/standin-plugins)
add_library(standin_theme_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/support/standin_theme_plugin.cpp)
target_link_libraries(standin_theme_plugin PRIVATE tamsel_build_flags Qt6::Core)
set_target_properties(standin_theme_plugin PROPERTIES
    AUTOMOC ON LIBRARY_OUTPUT_DIRECTORY ${TAMSEL_STANDIN_PLUGINS}/platformthemes)
target_compile_definitions(palette_test PRIVATE
    STANDIN_THEME_FOLDER="${TAMSEL_STANDIN_PLUGINS}/platformthemes")
add_dependencies(palette_test standin_theme_plugin)

# A style plugin that answers to "Breeze", in the same plugin folder.
add_library(standin_style_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/support/standin_style_plugin.cpp)
target_link_libraries(standin_style_plugin PRIVATE tamsel_build_flags Qt6::Widgets)
set_target_properties(standin_style_plugin PROPERTIES
    AUTOMOC ON LIBRARY_OUTPUT_DIRECTORY ${TAMSEL_STANDIN_PLUGINS}/styles)

# The application made for KDE where both plugins are installed.
tamsel_test(kde_plugins_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/toolkit/kde_plugins_test.cpp
    LIBRARIES tamsel_toolkit_qt tamsel_foundation tamsel_run Qt6::Widgets ${CMAKE_DL_LIBS})
target_compile_definitions(kde_plugins_test PRIVATE
    STANDIN_PLUGINS="${TAMSEL_STANDIN_PLUGINS}"
    STANDIN_THEME_PLUGIN="$<TARGET_FILE:standin_theme_plugin>"
    STANDIN_STYLE_PLUGIN="$<TARGET_FILE:standin_style_plugin>")
add_dependencies(kde_plugins_test standin_theme_plugin standin_style_plugin)

# The dialog's own title bar, for Wayland compositors that draw no frames.
tamsel_test(title_bar_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/toolkit/title_bar_test.cpp
    LIBRARIES tamsel_toolkit_qt tamsel_foundation Qt6::Widgets Qt6::Test)
