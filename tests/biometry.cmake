# The fingerprint query over a real D-Bus round trip: each case starts a bus
# daemon of its own and a stand-in fprintd on it.
find_program(TAMSEL_DBUS_DAEMON dbus-daemon REQUIRED)

add_executable(fprint_stand_in ${CMAKE_CURRENT_LIST_DIR}/support/fprint_stand_in.cpp)
target_link_libraries(fprint_stand_in PRIVATE tamsel_build_flags Qt6::DBus)

# The query in a process of its own, started and asked as the program does.
add_executable(biometry_probe ${CMAKE_CURRENT_LIST_DIR}/support/biometry_probe.cpp)
target_link_libraries(biometry_probe PRIVATE tamsel_biometry_fprintd)

tamsel_test(biometry_fprintd_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/authentication/biometry_fprintd_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/private_bus.cpp)
target_compile_definitions(biometry_fprintd_test PRIVATE
    TAMSEL_DBUS_DAEMON="${TAMSEL_DBUS_DAEMON}"
    FPRINT_STAND_IN="$<TARGET_FILE:fprint_stand_in>"
    BIOMETRY_PROBE="$<TARGET_FILE:biometry_probe>")
add_dependencies(biometry_fprintd_test fprint_stand_in biometry_probe)

# The hint's whole decision with the real query, on PAM files that a test names.
add_executable(hint_probe ${CMAKE_CURRENT_LIST_DIR}/support/hint_probe.cpp
                          ${PROJECT_SOURCE_DIR}/src/dialog/touch_id.cpp)
target_link_libraries(hint_probe PRIVATE tamsel_foundation tamsel_sudo_pam tamsel_biometry_fprintd)

# The private connections' choice of bus address, against a bus of the test's own.
tamsel_test(dbus_call_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/dbus/dbus_call_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/support/private_bus.cpp
    LIBRARIES tamsel_dbus_call)
target_compile_definitions(dbus_call_test PRIVATE TAMSEL_DBUS_DAEMON="${TAMSEL_DBUS_DAEMON}")
