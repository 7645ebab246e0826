# The Debian package: cpack -G DEB --config build/default/CPackConfig.cmake
# builds tintwell_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tintwell developers")
set(CPACK_PACKAGE_CONTACT "Tintwell developers <tintwell@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colours for a hand-written HTML body tag")
set(CPACK_PACKAGE_HOMEPAGE_URL https://tintwell.org/)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Everything a plain install has, and the changelog, which only the package has.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tintwell developers <tintwell@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Tintwell sets the five colours of an HTML body tag (background, text,
link, visited link and active link) with red, green and blue scroll bars
or 16 basic colours, shows them in a sample page and writes the matching
tag with hexadecimal colour codes, ready to be copied to the clipboard.]])
# Depends: the libraries the program links, through dpkg-shlibdeps; the
# face its captions are measured for, without which they clip; the live
# view's server library, which it loads on first use and so dpkg-shlibdeps
# never sees; and xdg-open, which opens the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libmicrohttpd12, xdg-utils")
# Qt's Wayland platform, for a native start on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
