// The extended steps on the x87: each operand loaded into its 80-bit format, the operation done
// there at a 64-bit significand (the show's floating-point mode: 64-bit precision, round to
// nearest), and the result rounded once more when it is stored into a double.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace lumora {

static_assert(LDBL_MANT_DIG == 64, "the x87 path needs the x87 80-bit long double");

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

// The colour sum of clamped channels: (red * 65536 + green * 256) + blue, each addition at a
// 64-bit significand, rounded once to an integer (to nearest, ties to even); the pixel is its low
// 32 bits.
inline uint32_t PackExtended(double red, double green, double blue) {
    Extended sum = static_cast<Extended>(red) * 65536.0L + static_cast<Extended>(green) * 256.0L;
    sum = sum + static_cast<Extended>(blue);
    return static_cast<uint32_t>(std::llrint(sum));
}

} // namespace lumora
