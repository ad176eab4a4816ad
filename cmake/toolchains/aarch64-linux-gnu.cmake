# 64-bit ARM Linux. What it builds runs on this machine under qemu-aarch64 (qemu-user), with the
# cross C library as its root.
#
# The compiler is clang --target=aarch64-linux-gnu over Debian's arm64 cross runtime
# (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross, libgcc-12-dev-arm64-cross) and
# binutils-aarch64-linux-gnu. Debian's g++-aarch64-linux-gnu does the same with
# -DLUMORA_AARCH64_GCC=ON, but Debian 12 cannot install it beside g++-multilib, the compiler of
# the 32-bit x86 build: the two packages conflict.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMORA_AARCH64_GCC)

if(LUMORA_AARCH64_GCC)
    set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
    set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
else()
    set(CMAKE_C_COMPILER clang)
    set(CMAKE_CXX_COMPILER clang++)
    set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
    set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
endif()
# The cross binutils handle the target's objects: archives, stripping for the release archive,
# and the module test's list of exports.
set(CMAKE_AR aarch64-linux-gnu-ar)
set(CMAKE_RANLIB aarch64-linux-gnu-ranlib)
set(CMAKE_STRIP aarch64-linux-gnu-strip)
set(CMAKE_NM aarch64-linux-gnu-nm)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# Libraries and packages only for the target; headers also from /usr/include, where Debian keeps
# the architecture-independent ones (Boost, GoogleTest).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
