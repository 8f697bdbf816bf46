# The toolkit on Qt Widgets, in process on Qt's offscreen platform, which the
# test selects itself before it makes the application object.
find_package(Qt6 REQUIRED COMPONENTS Test)

tamsel_test(toolkit_qt_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolkit_qt_test.cpp
    LIBRARIES tamsel_toolkit_qt Qt6::Widgets Qt6::Test)
