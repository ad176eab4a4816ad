# The Debian package (cpack --preset deb, from `make deb`): the layout of
# cmake/LumoraInstall.cmake under /usr, with the dependencies that dpkg-shlibdeps computes from
# the program and the module (the FFmpeg libraries that encode video among them).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lumora developers")
set(CPACK_PACKAGE_CONTACT ${LUMORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "visual plug-in for media players, and a host that renders sound into video")
# The long description below the summary, in lines of at most 80 characters.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumora draws two oscilloscope traces of cross marks, coloured by a cycling"
    "programme or a palette programme, in a small module that a host loads."
    "The lumora program loads the module and renders sound files into MP4,"
    "Matroska, WebM, GIF or PNG frames, plays them live in a window, or draws"
    "what the computer plays. The package also holds the boundary header for"
    "hosts, with a pkg-config file and a CMake package.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The install runs with the final prefix and DESTDIR pointing into CPack's staging folder, so
# the pkg-config file written at install time names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
