# What `cmake --install` and CPack produce. With the host program: the system layout of
# cmake/LumoraInstall.cmake and the Debian package. Without it (the module-only presets of
# `make dist`): the release archives, the module with README and LICENSE (and, for Linux hosts,
# the boundary header), named lumora-VERSION-PLATFORM.
if(LUMORA_BUILD_HOST AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(${CMAKE_CURRENT_LIST_DIR}/LumoraInstall.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/LumoraDeb.cmake)
    return()
endif()

install(TARGETS lumora_module LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)
if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/include/lumora/plugin.h DESTINATION include/lumora)
endif()

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(lumora_platform win32)
    else()
        set(lumora_platform win64)
    endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
    set(lumora_platform wasm32-wasi)
else()
    set(lumora_platform linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME lumora-${PROJECT_VERSION}-${lumora_platform})
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
