# The manual page, and the Debian package that `cpack -G DEB` makes in the
# build tree. Included after the targets, so CPack sees every install() rule.
include_guard(GLOBAL)

install(FILES ${PROJECT_SOURCE_DIR}/docs/tamsel-askpass.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME tamsel-askpass)
set(CPACK_PACKAGE_VENDOR "Tamsel developers")
set(CPACK_PACKAGE_CONTACT "Tamsel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tamsel developers")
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

# dpkg-shlibdeps names, with their minimum versions, the libraries that the
# program links: libqt6widgets6, libqt6gui6, libqt6core6, libqt6dbus6, libxcb1,
# libc6 and libstdc++6. The platform plugins are loaded at run time, which it
# cannot see, so they are named here: xcb (X11) and Wayland; and Qt's SVG
# icon engine, for the dialog's icon from themes that have SVG icons only
# (KDE's Breeze).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, libqt6svg6")
# The fingerprint hint asks fprintd; without it the hint is simply not shown.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fprintd, sudo")

include(CPack)
