# Release archives: the module with README and LICENSE (and, for Linux hosts, the boundary header).
# Named lumora-VERSION-PLATFORM, with the version from project() in the top-level CMakeLists.txt.
install(TARGETS lumora_module LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/include/lumora/plugin.h DESTINATION include/lumora)
endif()

if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(lumora_platform win32)
    else()
        set(lumora_platform win64)
    endif()
else()
    set(lumora_platform linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME lumora-${PROJECT_VERSION}-${lumora_platform})
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
