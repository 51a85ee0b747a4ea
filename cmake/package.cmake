# `make deb`: the Debian package of the program, made by CPack from exactly what
# `cmake --install` puts under /usr. Its dependencies are those dpkg-shlibdeps finds for the
# libraries the program links, and nothing else: no compiler, no JDK.

set(CARWASH_PACKAGE_MAINTAINER "Car Wash developers <carwash@example.org>" CACHE STRING
    "The package's maintainer, as \"NAME <MAIL>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CARWASH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "car-wash game for young children")
# Lines as the control file shows them; CPack indents them and marks the empty one.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A touch-screen game for young children: pick a car, watch it drive in, wash\n"
       "it with soap, shower and dryer, decorate it with tyres, stickers and paint,\n"
       "and watch it drive off; the next car opens. The mouse is the finger, Escape\n"
       "is the back key, and F11 switches between a window and the whole screen.\n"
       "\n"
       "The program also plays input scripts without a window, writing an event\n"
       "trace and screenshots.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${CARWASH_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
