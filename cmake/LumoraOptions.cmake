# Warnings for our own code: every warning is an error.
function(lumora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# The show's arithmetic must round exactly as written: no fast-math, no contraction into fused
# multiply-adds, no errno bookkeeping around the integer rounding of a packed colour.
function(lumora_exact_arithmetic target)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math -fno-math-errno)
endfunction()
