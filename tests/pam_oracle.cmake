# libpam itself reads the fixture trees of sudo's PAM stack, with stand-in
# modules, and its verdict is compared with the program's own check. The
# oracle and its modules are built without the sanitizers: libpam crashes on
# some trees, on purpose of the test, and that is its answer, not a fault.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAMSEL_PAM REQUIRED IMPORTED_TARGET pam)
set(stub_mark TAMSEL_STUB_FPRINTD)

# A stand-in module; one that marks, in place of pam_fprintd.so, and one that
# only ignores, in place of every other module.
function(tamsel_pam_stub name mark)
    add_library(${name} MODULE ${CMAKE_CURRENT_LIST_DIR}/pam_oracle/stub_module.cpp)
    set_target_properties(${name} PROPERTIES PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/pam_stubs)
    target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
    target_compile_definitions(${name} PRIVATE STUB_MARK="${mark}")
    target_link_libraries(${name} PRIVATE PkgConfig::TAMSEL_PAM)
endfunction()
tamsel_pam_stub(pam_stub_fprintd ${stub_mark})
tamsel_pam_stub(pam_stub_ignore "")

add_executable(libpam_verdict ${CMAKE_CURRENT_LIST_DIR}/pam_oracle/libpam_verdict.cpp)
target_compile_options(libpam_verdict PRIVATE -Wall -Wextra -Werror)
target_compile_definitions(libpam_verdict PRIVATE STUB_MARK="${stub_mark}"
    STUB_FPRINTD="$<TARGET_FILE:pam_stub_fprintd>" STUB_IGNORE="$<TARGET_FILE:pam_stub_ignore>")
target_link_libraries(libpam_verdict PRIVATE PkgConfig::TAMSEL_PAM ${CMAKE_DL_LIBS})
add_dependencies(libpam_verdict pam_stub_fprintd pam_stub_ignore)

tamsel_test(sudo_pam_oracle_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/authentication/sudo_pam_oracle_test.cpp
    LIBRARIES tamsel_foundation tamsel_sudo_pam)
target_compile_definitions(sudo_pam_oracle_test PRIVATE
    LIBPAM_VERDICT="$<TARGET_FILE:libpam_verdict>"
    LIBPAM_1_7=$<VERSION_GREATER_EQUAL:${TAMSEL_PAM_VERSION},1.7>)
add_dependencies(sudo_pam_oracle_test libpam_verdict)
