# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package: `cpack -G DEB` in the build folder makes framella_<version>-1_<arch>.deb from
# the install rules (data/CMakeLists.txt). The libraries it needs are found by dpkg-shlibdeps; what
# the programs load or use at run time without linking it is listed here.
set(CPACK_PACKAGE_NAME framella)
set(CPACK_PACKAGE_VENDOR "The Framella developers")
set(CPACK_PACKAGE_CONTACT "The Framella developers <support@zarvo.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture-folder browser and JPEG EXIF viewer")
set(CPACK_PACKAGE_DESCRIPTION
    "framella shows the pictures of a folder (BMP, EMF, JPEG, GIF, PCX) as a grid of thumbnails,
with preview, properties, printing, clipboard copies and external viewer, editor and printer
programs. tagloupe shows a JPEG picture beside the EXIF items stored in it. framella-thumbnailer
draws thumbnails of EMF, PCX and BMP files for the desktop's file managers.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts and toolbar icons; the image readers beyond those built into Qt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, adwaita-icon-theme, qt6-image-formats-plugins")
# Native windows on Wayland desktops (without it Qt uses XWayland); a local print server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")

include(CPack)
