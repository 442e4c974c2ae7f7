# `make deb`: a Debian package of the installed tree, made by CPack from any
# build folder (the install rules use paths relative to the prefix; the
# package's prefix is /usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvessa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Norvessa developers")
set(CPACK_PACKAGE_CONTACT "${NORVESSA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard history manager for the X11 desktop")
set(CPACK_PACKAGE_DESCRIPTION
  "Norvessa keeps every plain text and every picture that any program puts on\n"
  "the clipboard, lists them newest first in a narrow window that stays above\n"
  "other windows, and puts any clip back on the clipboard with one click. The\n"
  "history can be searched, edited, saved to files, backed up and restored.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "norvessa_${PROJECT_VERSION}_amd64")

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The libraries the executable links (Qt 6, SQLite, libX11, libXRes, libXtst,
# libcanberra, libpng, fontconfig) with the versions dpkg-shlibdeps reads from
# them, and what is loaded at run time: Qt's X11 platform plugin and the icon
# theme the program icon is installed in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-liberation")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
