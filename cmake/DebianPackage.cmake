# `make deb`: a Debian package of the installed tree under /usr, its library dependencies worked
# out by dpkg-shlibdeps from the built programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantelo)
set(CPACK_PACKAGE_VENDOR Vantelo)
set(CPACK_PACKAGE_CONTACT "Vantelo developers <vantelo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "System monitor in the system tray")
# Follows the summary line; CPack indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vantelo samples the machine every two seconds and shows processor, memory,\ndisk and network load in the system tray, with fifteen minutes of history,\nfindings, custom gauges and floating charts. vantelo-cli reads its 24-hour\njournal from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The latency switch runs ping; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "iputils-ping")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
include(CPack)
