// The two programmes: what each frame number runs. A step runs the frame's segment reset or
// palette refresh at once and answers which effect, if any, draws the frame.
#pragma once

#include <cstdint>

#include "draw/fixed_colour_scope.h"
#include "show/show_state.h"

namespace lumora {

enum class Effect { None, Gradient, FixedColour, HueCycle, Pulse };

struct FramePlan {
    Effect effect = Effect::None;
    FixedColours colours{}; // for Effect::FixedColour
};

// Frame n (1..900) of the 900-frame cycling loop; frame 900 ends the loop.
FramePlan StepCyclingProgramme(ShowState& show, int32_t n);

// Frame n (1..200) of the 200-frame palette loop; frame 200 (or later) refreshes the palette.
FramePlan StepPaletteProgramme(ShowState& show, int32_t n);

} // namespace lumora
