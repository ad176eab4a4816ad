// One arithmetic step of the show: formed at a 64-bit significand, then stored as a double.
//
// The picture depends on the last bit of every channel value, so each step here is done on the
// x87's 80-bit format (under the show's floating-point mode: 64-bit precision, round to nearest)
// and the result is rounded once more when it is stored into a double. Plain double arithmetic
// is not the same: the double rounding gives a different last bit in a few cases.
#pragma once

#include <cfloat>
#include <cstdint>

namespace lumora {

static_assert(LDBL_MANT_DIG == 64, "the show's arithmetic needs the x87 80-bit long double");

using Extended = long double;

inline double Add(double a, double b) {
    return static_cast<double>(static_cast<Extended>(a) + static_cast<Extended>(b));
}

inline double Subtract(double a, double b) {
    return static_cast<double>(static_cast<Extended>(a) - static_cast<Extended>(b));
}

// An exact whole number (such as a column product) divided by a double.
inline double Divide(int64_t numerator, double denominator) {
    return static_cast<double>(static_cast<Extended>(numerator) /
                               static_cast<Extended>(denominator));
}

} // namespace lumora
