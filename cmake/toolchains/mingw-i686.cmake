# 32-bit Windows with the mingw-w64 i686 cross compiler.
#
# Double arithmetic goes through SSE2, so every store to a double really rounds to a double and
# the x87 is used only where the show asks for its 64-bit significand (long double steps).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(LUMORA_CROSS_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
