# The manual page, and the Debian package that `cpack -G DEB` makes in the
# build tree. Included after the targets, so CPack sees every install() rule.
include_guard(GLOBAL)

# The manual page and the changelog go out compressed, as Debian's policy
# asks (gzip -n: no name or time stamp, so the bytes depend on the text only).
# The output's folder is made by the command itself: Ninja makes it for every
# OUTPUT, the Makefile generators do not.
find_program(TAMSEL_GZIP gzip REQUIRED)
set(tamsel_docs)
foreach(doc tamsel-askpass.1 changelog)
    set(compressed ${PROJECT_BINARY_DIR}/docs/${doc}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/docs
        COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TAMSEL_GZIP}
                ${PROJECT_SOURCE_DIR}/docs/${doc} ${compressed}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/${doc} VERBATIM)
    list(APPEND tamsel_docs ${compressed})
endforeach()
add_custom_target(tamsel_docs ALL DEPENDS ${tamsel_docs})
install(FILES ${PROJECT_BINARY_DIR}/docs/tamsel-askpass.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/docs/changelog.gz ${PROJECT_SOURCE_DIR}/docs/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(tamsel_maintainer "Tamsel developers <dev@tamsel.invalid>")
set(CPACK_PACKAGE_NAME tamsel-askpass)
set(CPACK_PACKAGE_VENDOR "Tamsel developers")
set(CPACK_PACKAGE_CONTACT "${tamsel_maintainer}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${tamsel_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The summary is the package's synopsis line; this is the extended text.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tamsel-askpass is the askpass helper that sudo -A runs for Tamsel: it shows
one dialog asking for the password, explains which Tamsel operation needs it,
and writes the password to standard output. It is made for sudo and Tamsel
only, not as a general askpass for ssh or git. Its texts are in English and
Dutch.")

# dpkg-shlibdeps (from dpkg-dev) names, with their minimum versions, the
# packages of the libraries that the program links (Qt, libdbus, fontconfig,
# xcb, the C and C++ libraries). The platform plugins are loaded at run time,
# which it cannot see, so they are named here: xcb (X11) and Wayland; and
# Qt's SVG icon engine, for the dialog's icon from themes that have SVG icons
# only (KDE's Breeze).
# The SVG engine is in libqt6svg6 on Debian 12 and in a package of its own,
# qt6-svg-plugins, from Debian 13 on: the package that holds it on the build
# machine is named, as the shared libraries' packages are.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tamsel_svg_icons qt6-svg-plugins)
file(STRINGS /etc/os-release tamsel_debian_12 REGEX "^VERSION_ID=\"?12\"?$")
if(tamsel_debian_12)
    set(tamsel_svg_icons libqt6svg6)
endif()
execute_process(
    COMMAND dpkg-query -S ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/iconengines/libqsvgicon.so
    OUTPUT_VARIABLE tamsel_svg_owner ERROR_QUIET RESULT_VARIABLE tamsel_svg_status)
if(tamsel_svg_status EQUAL 0 AND tamsel_svg_owner MATCHES "^([^:,]+)")
    set(tamsel_svg_icons ${CMAKE_MATCH_1})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, ${tamsel_svg_icons}")
# The fingerprint hint asks fprintd; without it the hint is simply not shown.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fprintd, sudo")

include(CPack)

# The package builds and lintian finds nothing wrong with it. Sanitizer
# builds are no packages.
if(BUILD_TESTING AND NOT TAMSEL_SANITIZE)
    find_program(TAMSEL_LINTIAN lintian REQUIRED)
    add_test(NAME package.lintian
             COMMAND ${PROJECT_SOURCE_DIR}/tests/package_check.sh ${CMAKE_CPACK_COMMAND}
                     ${TAMSEL_LINTIAN} ${PROJECT_BINARY_DIR})
endif()
