// The show's arithmetic steps done in the software extended format: each gives the bits that the
// x87 gives at a 64-bit significand, round to nearest, followed by the store to a double (or, for
// the packing, the rounding to an integer), on any processor and under any floating-point mode.
#pragma once

#include <cstdint>

#include "extended.h"
#include "extended_quotient.h"
#include "extended_rounding.h"
#include "extended_sum.h"

namespace lumora::exact {

// a + b rounded at 64 bits, then stored as a double: the double rounding.
inline double Add(double a, double b) {
    return StoredAsDouble(Sum(ExtendedFromDouble(a), ExtendedFromDouble(b)));
}

inline double Subtract(double a, double b) {
    return StoredAsDouble(Difference(ExtendedFromDouble(a), ExtendedFromDouble(b)));
}

// A whole number (converted exactly) divided by a double, rounded at 64 bits, stored as a double.
inline double Divide(int64_t numerator, double denominator) {
    return StoredAsDouble(
        Quotient(ExtendedFromInteger(numerator), ExtendedFromDouble(denominator)));
}

// The colour sum of clamped channels (each 0..255): (red * 65536 + green * 256) + blue, each
// addition rounded at 64 bits, then rounded once to an integer (ties to even). The products are
// exact, and the sum stays below 2^24, so the pixel is the integer's low 32 bits.
inline uint32_t PackExtended(double red, double green, double blue) {
    const Extended red_green = Sum(ScaledByPowerOfTwo(ExtendedFromDouble(red), 16),
                                   ScaledByPowerOfTwo(ExtendedFromDouble(green), 8));
    const Extended sum = Sum(red_green, ExtendedFromDouble(blue));
    return static_cast<uint32_t>(RoundedToInteger(sum));
}

} // namespace lumora::exact
