// The five-pixel cross mark that every column of every trace draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "draw/exact.h"
#include "draw/pack_colour.h"
#include "lumora/plugin.h"

namespace lumora {

struct Cross {
    LumoraPixel Centre;
    LumoraPixel Arm;
};

// The arm colour is the centre's three channel values each less 80, taken before clamping.
inline Cross CrossOf(double c1, double c2, double c3) {
    return {PackColour(c1, c2, c3), PackColour(Less80(c1), Less80(c2), Less80(c3))};
}

// Centre at (row, x), arms left, right, above and below. The five writes never put different
// colours on one pixel, so their order is free. The index is formed in 64 bits: the frame limits
// keep it below 2^31, so it also fits a 32-bit target's pointer offset.
inline void PlotCross(LumoraPixel* pixels, int32_t pitch, int64_t x, int32_t row, Cross colours) {
    const auto stride = static_cast<std::ptrdiff_t>(pitch);
    LumoraPixel* centre = pixels + static_cast<std::ptrdiff_t>(int64_t{row} * pitch + x);
    centre[-stride] = colours.Arm;
    centre[-1] = colours.Arm;
    centre[0] = colours.Centre;
    centre[1] = colours.Arm;
    centre[stride] = colours.Arm;
}

} // namespace lumora
