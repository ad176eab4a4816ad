# The Debian packages (cpack --preset deb, from `make deb`): the layout of
# cmake/LumoraInstall.cmake under /usr, with the dependencies that dpkg-shlibdeps computes from
# the program and the module (the FFmpeg libraries that encode video among them). One package per
# install component: lumora (the module, the program, the header), and with the GStreamer element
# gstreamer1.0-lumora, which needs lumora's module of the same version; with the OBS Studio source,
# obs-lumora, which needs the same module and libobs (dpkg-shlibdeps names libobs0); with the MLT
# filter, lumora-mlt, which needs the same module and MLT 7 (libmlt7); with the VLC
# visualisation, vlc-plugin-lumora, which needs the same module and a VLC of the plug-in ABI it
# was built for (vlc-plugin-abi-3-0-0f, as Debian's own VLC plug-ins name it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lumora developers")
set(CPACK_PACKAGE_CONTACT ${LUMORA_MAINTAINER})
# Each package's description: its summary line, then the long description in lines of at most
# 80 characters. CPack puts the package-wide summary in front of every component's description
# unless it is CPack's own default, so the summary is left at that default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
string(JOIN "\n" CPACK_DEBIAN_LUMORA_DESCRIPTION
    "visual plug-in for media players, and a host that renders sound into video"
    "Lumora draws two oscilloscope traces of cross marks, coloured by a cycling"
    "programme or a palette programme, in a small module that a host loads."
    "The lumora program loads the module and renders sound files into MP4,"
    "Matroska, WebM, MOV, GIF or PNG frames (with the song's title and cover"
    "art, or transparent), plays them live in a window, or draws what the"
    "computer plays. The package also holds the boundary header for"
    "hosts, with a pkg-config file and a CMake package.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font that a render's title and artist are drawn in unless --font names another; fontconfig
# finds it (no library links it, so dpkg-shlibdeps cannot see it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The install runs with the final prefix and DESTDIR pointing into CPack's staging folder, so
# the pkg-config file written at install time names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL lumora)
set(CPACK_DEBIAN_LUMORA_PACKAGE_NAME lumora)
if(TARGET gstlumora)
    list(APPEND CPACK_COMPONENTS_ALL gstreamer)
    set(CPACK_DEBIAN_GSTREAMER_PACKAGE_NAME gstreamer1.0-lumora)
    set(CPACK_DEBIAN_GSTREAMER_PACKAGE_DEPENDS "lumora (= ${PROJECT_VERSION})")
    set(CPACK_DEBIAN_GSTREAMER_PACKAGE_SECTION video)
    set(CPACK_DEBIAN_GSTREAMER_PACKAGE_SOURCE lumora)
    string(JOIN "\n" CPACK_DEBIAN_GSTREAMER_DESCRIPTION
        "GStreamer visualisation element drawing sound with Lumora"
        "The element lumora (klass Visualization) draws the sound that passes"
        "through a GStreamer pipeline with the Lumora module: any GStreamer player"
        "that offers visualisations can show it, and gst-launch-1.0 turns sound"
        "into video with it, frame for frame as lumora render draws it.")
endif()
if(TARGET lumora_obs)
    list(APPEND CPACK_COMPONENTS_ALL obs)
    set(CPACK_DEBIAN_OBS_PACKAGE_NAME obs-lumora)
    set(CPACK_DEBIAN_OBS_PACKAGE_DEPENDS "lumora (= ${PROJECT_VERSION})")
    set(CPACK_DEBIAN_OBS_PACKAGE_SECTION video)
    set(CPACK_DEBIAN_OBS_PACKAGE_SOURCE lumora)
    string(JOIN "\n" CPACK_DEBIAN_OBS_DESCRIPTION
        "OBS Studio source drawing the sound of another source with Lumora"
        "The source Lumora draws the sound of the source picked in its properties"
        "(a desktop or microphone capture, a media source) with the Lumora module,"
        "each source with a show of its own, on a black or transparent background"
        "so that the marks sit over the rest of a scene. Its programme switches"
        "from a button or a hotkey.")
endif()
if(TARGET lumora_mlt)
    list(APPEND CPACK_COMPONENTS_ALL mlt)
    set(CPACK_DEBIAN_MLT_PACKAGE_NAME lumora-mlt)
    set(CPACK_DEBIAN_MLT_PACKAGE_DEPENDS "lumora (= ${PROJECT_VERSION})")
    set(CPACK_DEBIAN_MLT_PACKAGE_SECTION video)
    set(CPACK_DEBIAN_MLT_PACKAGE_SOURCE lumora)
    string(JOIN "\n" CPACK_DEBIAN_MLT_DESCRIPTION
        "MLT filter drawing a clip's sound with Lumora, for Kdenlive and Shotcut"
        "The filter lumora draws the sound of the clip or the project it is put on"
        "with the Lumora module, frame for frame as lumora render draws it, from any"
        "frame an editor asks first and on any number of threads, on black or over"
        "the clip's own picture. The package holds the MLT module, its metadata,"
        "the effect description of Kdenlive and the filter of Shotcut.")
endif()
if(TARGET lumora_vlc)
    list(APPEND CPACK_COMPONENTS_ALL vlc)
    set(CPACK_DEBIAN_VLC_PACKAGE_NAME vlc-plugin-lumora)
    set(CPACK_DEBIAN_VLC_PACKAGE_DEPENDS "lumora (= ${PROJECT_VERSION}), ${LUMORA_VLC_ABI}")
    set(CPACK_DEBIAN_VLC_PACKAGE_SECTION video)
    set(CPACK_DEBIAN_VLC_PACKAGE_SOURCE lumora)
    string(JOIN "\n" CPACK_DEBIAN_VLC_DESCRIPTION
        "VLC visualisation drawing the sound VLC plays with Lumora"
        "The visualisation lumora draws the sound VLC plays in VLC's own video"
        "window with the Lumora module, frame for frame as lumora render draws it,"
        "following seeks, pauses and the next song. Choose it with"
        "vlc --audio-visual=lumora or under Tools > Preferences > Audio.")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
