# The Debian package, made by CPack from the install rules (scripts/package.sh:
# cd build-package && cpack -G DEB). Its libraries come from dpkg-shlibdeps;
# what is loaded at run time without a link is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME galerix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Galerix developers")
set(GALERIX_PACKAGE_MAINTAINER
    "The Galerix developers <maintainers@users.noreply.c-seed-fe80afd4.example>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${GALERIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GALERIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "index page generator for picture folders")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Galerix writes the HTML of an index page for a directory of pictures. In its
window (in Spanish) you pick the folder where the page will live and the
folder to examine, edit the header, the footer and the definition of each
entry, and generate: every picture gets its entry, in natural name order,
shown as code and as a live preview, ready to copy or save. Entries may
show each picture's size and the time it was taken, and link small
thumbnails that Galerix makes upright, in sRGB and without metadata (with
libvips, on all cores, and only where a picture changed).

Sets of templates are kept as named schemes. The same program runs without
windows from scripts (galerix --generate), and carries its schemes between
machines as Windows registry files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GALERIX_SOURCE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no link shows them to dpkg-shlibdeps:
# - libqt6svg6: the image and icon plugins that read the program's SVG icon;
# - qt6-translations-l10n: the toolkit's Spanish texts (buttons, file dialog);
# - adwaita-icon-theme: the toolbar icons when the desktop names no theme;
# - hicolor-icon-theme: the theme the program's own icon is installed in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, qt6-translations-l10n, adwaita-icon-theme, hicolor-icon-theme")
# The native platform plugin of Wayland sessions; without it Qt runs through
# XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
