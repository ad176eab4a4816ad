// The software extended format as a compiler without 128-bit integers (MSVC among them) sees it:
// built as strict ISO C++20 with the compiler's __int128 hidden, every wide step by hand.
// Building this file is the check.
#include "portable_steps.h"
#include "wide_integer.h"

#if LUMORA_EXACT_HAS_INT128
#error "the 128-bit integers should be hidden from this check"
#endif

double StrictIsoQuotient(int64_t numerator, double denominator) {
    return lumora::exact::Divide(numerator, denominator);
}

uint64_t StrictIsoProductHigh(uint64_t a, uint64_t b) {
    return lumora::exact::WideProduct(a, b).High;
}
