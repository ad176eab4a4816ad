# LUMORA_EXACT: how the show forms each step at a 64-bit significand.
#
#   auto      (default) the x87 where long double is its 80-bit format, portable elsewhere
#   x87       the x87's 80-bit long double (x86 with GCC or clang, Windows DLLs included)
#   portable  the software extended format of src/exact: integer arithmetic only, any target
#
# Both give the same bits. LUMORA_EXACT_PATH is the path chosen (x87 or portable).
set(LUMORA_EXACT auto CACHE STRING "64-bit-significand steps: auto, x87 or portable")
set_property(CACHE LUMORA_EXACT PROPERTY STRINGS auto x87 portable)

function(lumora_check_x87_long_double)
    include(CheckCXXSourceCompiles)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    check_cxx_source_compiles([[
#include <cfloat>
#if !defined(__i386__) && !defined(__x86_64__)
#error "no x87"
#endif
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "not the 80-bit format");
int main() { return 0; }
]] LUMORA_HAS_X87_LONG_DOUBLE)
endfunction()
lumora_check_x87_long_double()

if(LUMORA_EXACT STREQUAL "auto")
    if(LUMORA_HAS_X87_LONG_DOUBLE)
        set(LUMORA_EXACT_PATH x87)
    else()
        set(LUMORA_EXACT_PATH portable)
    endif()
elseif(LUMORA_EXACT STREQUAL "x87")
    if(NOT LUMORA_HAS_X87_LONG_DOUBLE)
        message(FATAL_ERROR "LUMORA_EXACT=x87 needs long double in the x87's 80-bit format, which "
            "this compiler and target do not have; use LUMORA_EXACT=portable (or auto)")
    endif()
    set(LUMORA_EXACT_PATH x87)
elseif(LUMORA_EXACT STREQUAL "portable")
    set(LUMORA_EXACT_PATH portable)
else()
    message(FATAL_ERROR "LUMORA_EXACT is '${LUMORA_EXACT}'; it must be auto, x87 or portable")
endif()
message(STATUS "Lumora: exact steps on the ${LUMORA_EXACT_PATH} path (LUMORA_EXACT=${LUMORA_EXACT})")
