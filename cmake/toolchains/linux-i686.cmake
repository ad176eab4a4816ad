# 32-bit x86 Linux (-m32 with the multilib compiler): the 32-bit code path of the show, run under
# qemu-i386 on machines whose kernel does not execute 32-bit programs. Same SSE2 double
# arithmetic as the 32-bit Windows build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# The tools built here run under qemu-i386, never directly.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
