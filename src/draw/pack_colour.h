// Colour packing: three channel values on a nominal 0..255 scale into one 0x00RRGGBB pixel.
#pragma once

#include <cmath>
#include <cstdint>

#include "exact.h"
#include "lumora/plugin.h"

namespace lumora {

// Clamp before packing: above 255 becomes 255, then anything not >= 0 (negatives, NaN) becomes 0.
inline double ClampChannel(double value) {
    if (value > 255.0) {
        value = 255.0;
    }
    if (!(value >= 0.0)) {
        value = 0.0;
    }
    return value;
}

// A channel of the arm colour: the value less 80, clamped. At or below 80 (or NaN) the difference
// is not above 0 whatever its last bit (a nonzero difference never rounds to 0), so the clamp
// gives 0 without forming it; above 80 the difference takes Less80's double shortcut.
inline double ArmChannel(double value) {
    if (!(value > 80.0)) {
        return 0.0;
    }
    return ClampChannel(Less80(value));
}

// The packing of clamped channels. No channel is rounded by itself: the sum is formed at a 64-bit
// significand and rounded to an integer once (to nearest, ties to even), so a fraction of red
// spills into the lower bytes and the sum may carry upward. Both sums stay below 2^24, so the
// double sum lies within 2^-28 of the extended one: unless it is that close to a half, both round
// to the same integer, and the double sum serves. Only then is the extended sum (PackExtended)
// needed.
inline LumoraPixel PackClamped(double red, double green, double blue) {
    const double sum = (red * 65536.0 + green * 256.0) + blue;
    const long rounded = std::lrint(sum);
    if (std::fabs(sum - static_cast<double>(rounded)) < 0.5 - 0x1p-20) {
        return static_cast<LumoraPixel>(rounded);
    }
    return PackExtended(red, green, blue);
}

inline LumoraPixel PackColour(double red, double green, double blue) {
    return PackClamped(ClampChannel(red), ClampChannel(green), ClampChannel(blue));
}

} // namespace lumora
