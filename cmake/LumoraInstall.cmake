# The installed layout, the same under any prefix (GNUInstallDirs; LIBDIR is lib/<multiarch> under
# /usr on Debian):
#
#   bin/lumora                                       the host program
#   LIBDIR/lumora/lumora.so                          the module, found by bin/lumora
#   include/lumora/plugin.h                          the boundary header
#   LIBDIR/pkgconfig/lumora-plugin.pc                pkg-config: the header and the module's path
#   LIBDIR/cmake/LumoraPlugin/                       find_package(LumoraPlugin): LumoraPlugin::plugin
#   share/man/man1/lumora.1.gz                       from the program's own help
#   share/bash-completion/completions/lumora         completions for bash, zsh and fish
#   share/zsh/vendor-completions/_lumora
#   share/fish/vendor_completions.d/lumora.fish
#   share/doc/lumora/                                README, copyright, changelog
#
# and, with the GStreamer element (component gstreamer, the package gstreamer1.0-lumora):
#
#   LIBDIR/gstreamer-1.0/libgstlumora.so             the element, in GStreamer's plug-in folder
#   share/doc/gstreamer1.0-lumora/                   copyright, changelog
#
# Everything else is the component lumora. pkg-config and the CMake package live under LIBDIR
# because they name the module's architecture-specific path.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME lumora)

set(lumora_module_dir ${CMAKE_INSTALL_LIBDIR}/lumora)
set(lumora_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/LumoraPlugin)
set(lumora_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lumora)
set(lumora_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(LUMORA_MAINTAINER "Lumora maintainers <maintainers@users.noreply.c-seed-f2e5ef69.example>"
    CACHE STRING "The Debian package's maintainer, also named in its changelog")

install(TARGETS lumora_host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A module is loaded, never run: no execute bit.
install(TARGETS lumora_module LIBRARY DESTINATION ${lumora_module_dir}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The header, and the interface target that carries its include directory.
set_target_properties(lumora_boundary PROPERTIES EXPORT_NAME plugin)
install(TARGETS lumora_boundary EXPORT LumoraPluginTargets
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT LumoraPluginTargets NAMESPACE LumoraPlugin:: DESTINATION ${lumora_cmake_dir})
configure_package_config_file(${lumora_packaging}/LumoraPluginConfig.cmake.in
    ${PROJECT_BINARY_DIR}/LumoraPluginConfig.cmake
    INSTALL_DESTINATION ${lumora_cmake_dir}
    PATH_VARS lumora_module_dir)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumoraPluginConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumoraPluginConfig.cmake
    ${PROJECT_BINARY_DIR}/LumoraPluginConfigVersion.cmake DESTINATION ${lumora_cmake_dir})

# pkg-config takes absolute paths, so the file is written at install time under the prefix the
# install uses (`cmake --install --prefix`, or /usr for the package).
configure_file(${lumora_packaging}/lumora-plugin.pc.in ${PROJECT_BINARY_DIR}/lumora-plugin.pc.in
    @ONLY)
install(CODE "
    file(READ \"${PROJECT_BINARY_DIR}/lumora-plugin.pc.in\" pc)
    string(REPLACE \"%PREFIX%\" \"\${CMAKE_INSTALL_PREFIX}\" pc \"\${pc}\")
    set(pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/lumora-plugin.pc\")
    message(STATUS \"Installing: \${pc_file}\")
    file(WRITE \"\${pc_file}\" \"\${pc}\")
")

# The man page, from the program's own help (every subcommand's), compressed as Debian wants.
# Making it runs the program just built (off in the sanitized build, whose program reports at
# exit).
option(LUMORA_MAN_PAGE "Make and install the man page with help2man" ON)
find_program(LUMORA_HELP2MAN help2man)
if(LUMORA_MAN_PAGE AND LUMORA_HELP2MAN)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/lumora.1.gz
        COMMAND ${CMAKE_COMMAND} -E env LUMORA_PROGRAM=$<TARGET_FILE:lumora_host>
            ${LUMORA_HELP2MAN} --no-info --no-discard-stderr
            --name "render sound into video through a Lumora visual plug-in"
            --include ${lumora_packaging}/lumora.h2m
            --output ${PROJECT_BINARY_DIR}/lumora.1 ${lumora_packaging}/lumora-help.sh
        COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/lumora.1
        DEPENDS lumora_host lumora_module ${lumora_packaging}/lumora.h2m
            ${lumora_packaging}/lumora-help.sh
        VERBATIM)
    add_custom_target(lumora_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/lumora.1.gz)
    install(FILES ${PROJECT_BINARY_DIR}/lumora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(LUMORA_MAN_PAGE)
    message(STATUS "Lumora: help2man not found, no man page (scripts/install-deps.sh deb)")
endif()

install(FILES ${lumora_packaging}/completions/lumora.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME lumora)
install(FILES ${lumora_packaging}/completions/_lumora
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${lumora_packaging}/completions/lumora.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# Debian's documentation folder: the copyright and a compressed changelog.
string(TIMESTAMP lumora_changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${lumora_packaging}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(lumora_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${lumora_packaging}/copyright
    ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${lumora_doc_dir})
# The README's links lead into docs/, so the pages go beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${lumora_doc_dir}/docs)

if(TARGET gstlumora)
    # A plug-in is loaded, never run: no execute bit.
    install(TARGETS gstlumora LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT gstreamer)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${lumora_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gstreamer1.0-lumora COMPONENT gstreamer)
endif()

# The OBS module's own files are installed by obs/CMakeLists.txt (component obs); its package's
# documentation goes here, beside the others'.
if(TARGET lumora_obs)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${lumora_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/obs-lumora COMPONENT obs)
endif()
# So are the MLT filter's (mlt/CMakeLists.txt, component mlt).
if(TARGET lumora_mlt)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${lumora_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumora-mlt COMPONENT mlt)
endif()
# So are the VLC visualisation's (vlc/CMakeLists.txt installs the module, component vlc).
if(TARGET lumora_vlc)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${lumora_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vlc-plugin-lumora COMPONENT vlc)
endif()
