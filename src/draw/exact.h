// One arithmetic step of the show: formed at a 64-bit significand, then stored as a double.
//
// The picture depends on the last bit of every channel value, so each step here is done on the
// x87's 80-bit format (under the show's floating-point mode: 64-bit precision, round to nearest)
// and the result is rounded once more when it is stored into a double. Plain double arithmetic
// is not the same: the double rounding gives a different last bit in a few cases.
#pragma once

#include <cfloat>
#include <cmath>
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

// a - 80, the arm colour's offset. Where |a| >= 1/16 (or a is 0) the exact difference spans at
// most 64 bits, so the extended step rounds nothing and the double subtraction rounds once, just
// as the store does. Smaller values take the extended step.
inline double Less80(double a) {
    if (std::fabs(a) >= 0x1p-4 || a == 0.0) {
        return a - 80.0;
    }
    return Subtract(a, 80.0);
}

// a + step for the hue cycle's step of +-0.05, whose lowest set bit is 2^-56. Where
// 1/16 <= |a| < 255.5 (or a is 0) the exact sum lies below 256 and spans at most 64 bits, so one
// double rounding gives the extended step's result. Other values take the extended step.
inline double AddHueStep(double a, double step) {
    const double magnitude = std::fabs(a);
    if ((magnitude >= 0x1p-4 && magnitude < 255.5) || a == 0.0) {
        return a + step;
    }
    return Add(a, step);
}

// An exact whole number (such as a column product) divided by a double.
inline double Divide(int64_t numerator, double denominator) {
    return static_cast<double>(static_cast<Extended>(numerator) /
                               static_cast<Extended>(denominator));
}

} // namespace lumora
