// Colour packing: three channel values on a nominal 0..255 scale into one 0x00RRGGBB pixel.
#pragma once

#include <cmath>
#include <cstdint>

#include "draw/exact.h"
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

// No channel is rounded by itself: the sum is formed at a 64-bit significand and rounded to an
// integer once (to nearest, ties to even), so a fraction of red spills into the lower bytes and
// the sum may carry upward.
inline LumoraPixel PackColour(double red, double green, double blue) {
    const Extended r = ClampChannel(red);
    const Extended g = ClampChannel(green);
    const Extended b = ClampChannel(blue);
    Extended sum = r * 65536.0L + g * 256.0L;
    sum = sum + b;
    return static_cast<LumoraPixel>(std::llrint(sum));
}

} // namespace lumora
