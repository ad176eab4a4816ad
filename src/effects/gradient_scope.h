// A gradient stretched across the width: column x shows 12x, 6x and 2x over a common divisor
// that grows until the last column fits.
#pragma once

#include <cstdint>

#include "frame.h"

namespace lumora {

// What the gradient carries from one call to the next.
struct GradientState {
    // The channel values of the last column drawn.
    double Red;
    double Green;
    double Blue;
    double Scale;      // the common divisor
    int32_t LastWidth; // the width it last started over at; 0 when none

    bool operator==(const GradientState&) const = default;
};

void DrawGradientScope(GradientState& state, const Frame& frame);

} // namespace lumora
