// A walk round the rim of the colour wheel, one small step per column, running on from column
// to column and from frame to frame.
#pragma once

#include <cstdint>

#include "frame.h"

namespace lumora {

// Where the walk stands: three channel values and six phase flags, of which exactly one is set
// (0 or 1) once the walk has been started.
struct HueCycleState {
    double Red;
    double Green;
    double Blue;
    int32_t RedFalling;
    int32_t GreenFalling;
    int32_t BlueFalling;
    int32_t RedRising;
    int32_t GreenRising;
    int32_t BlueRising;

    bool operator==(const HueCycleState&) const = default;
};

void DrawHueCycleScope(HueCycleState& state, const Frame& frame);

// One column's step: moves the channel of the phase whose flag is set, and hands over to the
// next phase when the channel passes its bound.
void StepHueCycle(HueCycleState& state);

} // namespace lumora
