# Warnings for our own code. They become errors only with LUMORA_WERROR (on in every preset and in
# CI), never in a user's plain build.
function(lumora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(LUMORA_WERROR)
        set_property(TARGET ${target} PROPERTY COMPILE_WARNING_AS_ERROR ON)
    endif()
endfunction()

# The show's arithmetic must round exactly as written: no fast-math, no contraction into fused
# multiply-adds, no errno bookkeeping around the integer rounding of a packed colour.
function(lumora_exact_arithmetic target)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math -fno-math-errno)
endfunction()

# One layer of the plug-in: a library whose public headers are the files of its own folder,
# included without a folder prefix. Its include directory is that folder alone, and it sees
# another layer's headers only by linking that layer, so an include against the layering fails
# to build. Every public header must also compile on its own (the header-set check).
#
#   lumora_layer(TARGET KIND HEADERS...)     KIND: INTERFACE (headers only) or STATIC/OBJECT
function(lumora_layer target kind)
    set(sources ${ARGN})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(headers ${ARGN})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    if(kind STREQUAL "INTERFACE")
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
    else()
        add_library(${target} ${kind} ${sources})
        set(scope PUBLIC)
        set_target_properties(${target} PROPERTIES
            POSITION_INDEPENDENT_CODE ON
            CXX_VISIBILITY_PRESET hidden
            VISIBILITY_INLINES_HIDDEN ON)
        lumora_warnings(${target})
        lumora_exact_arithmetic(${target})
    endif()
    target_sources(${target} ${scope}
        FILE_SET HEADERS BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR} FILES ${headers})
    target_compile_features(${target} ${scope} cxx_std_20)
    set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
endfunction()
