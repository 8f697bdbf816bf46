# The real password dialog on the Qt toolkit, in process on Qt's offscreen
# platform, which the test selects itself before it makes the application
# object. The hint decision and the text lookup are stand-ins.
find_package(Qt6 REQUIRED COMPONENTS Test)

tamsel_test(toolkit_qt_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit_qt_test.cpp
            ${src}/dialog/password_prompt.cpp ${src}/wording/prompt_action.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/standin_localization.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/standin_touch_id.cpp
    LIBRARIES tamsel_toolkit_qt tamsel_foundation Qt6::Widgets Qt6::Test Qt6::GuiPrivate)

# The dialog's colours and its choice of Qt's built-in theme.
tamsel_test(palette_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_test.cpp
    LIBRARIES tamsel_toolkit_qt Qt6::Gui)
