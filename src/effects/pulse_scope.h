// Three channels bouncing between 80 and 255 at their own whole-number speeds, once per frame.
#pragma once

#include <cstdint>

#include "frame.h"

namespace lumora {

// The three channel values and the amount each moves per frame; the sign is the direction.
struct PulseState {
    double Red;
    double Green;
    double Blue;
    int32_t RedStep;
    int32_t GreenStep;
    int32_t BlueStep;

    bool operator==(const PulseState&) const = default;
};

void DrawPulseScope(PulseState& state, const Frame& frame);

} // namespace lumora
