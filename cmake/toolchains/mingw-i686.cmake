# 32-bit Windows with the mingw-w64 i686 cross compiler.
#
# Double arithmetic goes through SSE2, so every store to a double really rounds to a double and
# the x87 is used only where the show asks for its 64-bit significand (long double steps).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(LUMORA_CROSS_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMORA_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${LUMORA_CROSS_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${LUMORA_CROSS_PREFIX}-windres)
set(CMAKE_OBJDUMP ${LUMORA_CROSS_PREFIX}-objdump)

set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${LUMORA_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
