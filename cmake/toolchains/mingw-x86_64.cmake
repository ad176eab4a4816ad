# 64-bit Windows with the mingw-w64 x86_64 cross compiler (SSE2 double arithmetic by default).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LUMORA_CROSS_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
