// The five-pixel cross mark that every column of every trace draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exact.h"
#include "lumora/plugin.h"
#include "pack_colour.h"

namespace lumora {

struct Cross {
    LumoraPixel Centre;
    LumoraPixel Arm;
};

// One column's three channel values, clamped for the centre colour and, less 80 before
// clamping, for the arm colour. Both traces pack them, each in its own channel order.
struct ChannelValues {
    double Centre[3];
    double Arm[3];
};

inline ChannelValues ChannelValuesOf(double c1, double c2, double c3) {
    return {{ClampChannel(c1), ClampChannel(c2), ClampChannel(c3)},
            {ArmChannel(c1), ArmChannel(c2), ArmChannel(c3)}};
}

// The cross whose red, green and blue bytes come from values r, g and b (indices 0..2).
inline Cross CrossOf(const ChannelValues& v, int r, int g, int b) {
    return {PackClamped(v.Centre[r], v.Centre[g], v.Centre[b]),
            PackClamped(v.Arm[r], v.Arm[g], v.Arm[b])};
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
