# `make package`: a Debian package of what cmake/Install.cmake installs. Library dependencies
# are computed from the binaries; Qt's plugins are loaded at run time, so the package that
# draws the SVG icon is named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nodaria)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop registry of object identifiers")
set(CPACK_PACKAGE_DESCRIPTION
    "Nodaria keeps a private registry of object identifiers (OIDs) and of\n\
the registration authorities (RAs) responsible for them, one small text\n\
file per record in one data directory. The package holds the window,\n\
nodaria, and the command-line companion, nodaria-cli.")
set(CPACK_PACKAGE_CONTACT "Nodaria developers <developers@nodaria.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://nodaria.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
include(CPack)
