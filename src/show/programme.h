// The two programmes, stepped through their tables: what each frame number runs. A step runs the
// frame's segment reset or palette refresh at once and answers which effect, if any, draws the
// frame.
#pragma once

#include <cstdint>
#include <optional>

#include "fixed_colour_scope.h"
#include "programme_tables.h"
#include "show_state.h"

namespace lumora {

struct FramePlan {
    std::optional<programme::Effect> Draws; // empty for a frame that draws nothing
    FixedColours Colours{};                 // for programme::Effect::FixedColour
};

// Frame n (1..900) of the 900-frame cycling loop; frame 900 ends the loop.
FramePlan StepCyclingProgramme(ShowState& show, int32_t n);

// Frame n (1..200) of the 200-frame palette loop; frame 200 (or later) refreshes the palette.
FramePlan StepPaletteProgramme(ShowState& show, int32_t n);

// The reset that a table row names, run on the row's first frame.
void RunSegmentReset(ShowState& show, programme::SegmentReset reset);

} // namespace lumora
