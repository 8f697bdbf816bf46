# What the tests need beyond the program's own build, looked for all at once,
# so that a configure with testing on names everything that is missing, with
# the Debian packages that bring it, instead of stopping at the first one.
# The find calls in the tests' own files then find these cached results.
set(tamsel_missing)
set(tamsel_missing_packages)
macro(tamsel_need found what)
    if(NOT ${found})
        list(APPEND tamsel_missing "${what}")
        list(APPEND tamsel_missing_packages ${ARGN})
    endif()
endmacro()

find_package(GTest QUIET)
tamsel_need(GTest_FOUND "GoogleTest" libgtest-dev)

# pam.pc names libaudit's audit.pc as a requirement on Debian 13, and
# libpam0g-dev does not bring it there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAMSEL_PAM QUIET IMPORTED_TARGET pam)
tamsel_need(TAMSEL_PAM_FOUND "libpam's pam.pc" libpam0g-dev libaudit-dev)

find_program(TAMSEL_DBUS_DAEMON dbus-daemon)
tamsel_need(TAMSEL_DBUS_DAEMON "dbus-daemon" dbus)
find_program(TAMSEL_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
tamsel_need(TAMSEL_SYSTEM_PYTHON "/usr/bin/python3" python3)
find_program(TAMSEL_DESKTOP_FILE_VALIDATE desktop-file-validate)
tamsel_need(TAMSEL_DESKTOP_FILE_VALIDATE "desktop-file-validate" desktop-file-utils)
find_program(TAMSEL_GROFF groff)
tamsel_need(TAMSEL_GROFF "groff" groff-base)
if(NOT TAMSEL_SANITIZE)
    # The package's own test: CPack's DEB generator runs file and
    # dpkg-shlibdeps, and lintian checks what it made.
    find_program(TAMSEL_LINTIAN lintian)
    tamsel_need(TAMSEL_LINTIAN "lintian" lintian)
    find_program(TAMSEL_FILE file)
    tamsel_need(TAMSEL_FILE "file" file)
    find_program(TAMSEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
    tamsel_need(TAMSEL_DPKG_SHLIBDEPS "dpkg-shlibdeps" dpkg-dev)
endif()

if(tamsel_missing)
    list(REMOVE_DUPLICATES tamsel_missing_packages)
    list(JOIN tamsel_missing ", " missing)
    list(JOIN tamsel_missing_packages " " packages)
    message(FATAL_ERROR
        "The tests need what is missing here: ${missing}.\n"
        "scripts/setup test installs everything the tests need; these alone are:\n"
        "  sudo apt-get install --no-install-recommends ${packages}\n"
        "To build without the tests, configure with -DBUILD_TESTING=OFF.")
endif()
