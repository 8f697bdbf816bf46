# End to end: the installed program on an X server that each test starts.
# Debian's python3 has the accessibility and X bindings the tests use.
find_program(TAMSEL_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(e2e_prefix ${PROJECT_BINARY_DIR}/e2e-prefix)
add_test(NAME e2e.install
         COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${e2e_prefix})
set_tests_properties(e2e.install PROPERTIES FIXTURES_SETUP e2e_prefix)

function(tamsel_e2e_tests module)
    foreach(case ${ARGN})
        add_test(NAME e2e.${module}.${case}
                 COMMAND ${TAMSEL_SYSTEM_PYTHON} run_case.py ${module}.${case}
                 WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
        set_tests_properties(e2e.${module}.${case} PROPERTIES
            FIXTURES_REQUIRED e2e_prefix
            TIMEOUT 300
            SKIP_RETURN_CODE 77
            ENVIRONMENT "TAMSEL_ASKPASS=${e2e_prefix}/bin/tamsel-askpass;TAMSEL_FPRINT_STAND_IN=$<TARGET_FILE:fprint_stand_in>;TAMSEL_E2E_SCRATCH=${PROJECT_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
    endforeach()
endfunction()

tamsel_e2e_tests(test_dialog Answers Screen Focus FocusStealingPrevention DesktopEntry Placement)
tamsel_e2e_tests(test_robustness Interrupted NoDisplay WritesNoFile KeyboardGrab TwoPrompts
                 StandardDescriptors CallerGone SystemBusNeverAnswers)
tamsel_e2e_tests(test_wayland Wayland DesktopShell NestedWeston CapsLockOnWeston TwoPromptsWeston NestedKWin NestedMutter
                 StrictFocus RepeatedOnWeston RepeatedOnKWin RepeatedOnMutter)
tamsel_e2e_tests(test_wayland FramesWeston FramesMutter FramesKWinWithoutDecorations FramesKWin)

# Preloaded by the repeated Wayland rows: widens a race of the window's frame
# callbacks. Without the sanitizers, as environment_watch below.
add_library(frame_callback_delay MODULE ${CMAKE_CURRENT_LIST_DIR}/support/frame_callback_delay.cpp)
target_compile_options(frame_callback_delay PRIVATE -Wall -Wextra -Werror)
target_link_libraries(frame_callback_delay PRIVATE ${CMAKE_DL_LIBS})
foreach(case RepeatedOnWeston RepeatedOnKWin RepeatedOnMutter)
    set_property(TEST e2e.test_wayland.${case} APPEND PROPERTY ENVIRONMENT
        "TAMSEL_FRAME_CALLBACK_DELAY=$<TARGET_FILE:frame_callback_delay>")
endforeach()
tamsel_e2e_tests(test_secret SecretStaysIn ScreenReader TraceParsing)
tamsel_e2e_tests(test_sudo Sudo)
tamsel_e2e_tests(test_outcome Reasons CallerGone NoDisplay OneAnswer)
tamsel_e2e_tests(test_desktops DesktopsX11 LatePortal DesktopsWayland)
tamsel_e2e_tests(test_keys Mnemonics Chords ThirdLevel Window WaylandTitle)
tamsel_e2e_tests(test_screen_reader Structure OrcaSpeaks RevealToggle)
tamsel_e2e_tests(test_run_case RunCase)

# The installed desktop entry is valid.
find_program(TAMSEL_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
add_test(NAME e2e.desktop_entry_valid
         COMMAND ${TAMSEL_DESKTOP_FILE_VALIDATE} ${e2e_prefix}/${CMAKE_INSTALL_DATADIR}/applications/tamsel-askpass.desktop)
set_tests_properties(e2e.desktop_entry_valid PROPERTIES FIXTURES_REQUIRED e2e_prefix)

# Against the real fprintd (tests/e2e/fingerprint_rig.py), also through the probes.
tamsel_e2e_tests(test_fingerprint RealDaemon LateAnswer)
set_property(TEST e2e.test_fingerprint.RealDaemon APPEND PROPERTY ENVIRONMENT
    "TAMSEL_BIOMETRY_PROBE=$<TARGET_FILE:biometry_probe>;TAMSEL_HINT_PROBE=$<TARGET_FILE:hint_probe>")

# Preloaded by test_environment: records each change to the environment with
# the process's thread count. Built without the sanitizers, which must come
# first in a process and are in the program already.
add_library(environment_watch MODULE ${CMAKE_CURRENT_LIST_DIR}/support/environment_watch.cpp)
target_compile_options(environment_watch PRIVATE -Wall -Wextra -Werror)
target_link_libraries(environment_watch PRIVATE ${CMAKE_DL_LIBS})
tamsel_e2e_tests(test_environment ChangesBeforeThreads)
set_property(TEST e2e.test_environment.ChangesBeforeThreads APPEND PROPERTY ENVIRONMENT
    "TAMSEL_ENVIRONMENT_WATCH=$<TARGET_FILE:environment_watch>")
