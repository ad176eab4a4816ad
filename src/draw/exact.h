// One arithmetic step of the show: formed at a 64-bit significand, then stored as a double.
//
// The picture depends on the last bit of every channel value. Plain double arithmetic is not the
// same as a step at a 64-bit significand followed by the store to a double: the double rounding
// gives a different last bit in a few cases. Two paths give the steps' exact bits, behind the same
// names (Add, Subtract, Divide, PackExtended), chosen by LUMORA_EXACT when the build is configured:
//
//   exact_x87.h       the x87's 80-bit long double, under the show's floating-point mode
//   exact_portable.h  the software extended format, integer arithmetic only, any target and mode
//
// The shortcuts below give, in plain doubles, results provably identical to the extended step,
// so they run in front of either path.
#pragma once

#include <cmath>

#if LUMORA_EXACT_PORTABLE
#include "exact_portable.h"
#else
#include "exact_x87.h"
#endif

namespace lumora {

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

} // namespace lumora
