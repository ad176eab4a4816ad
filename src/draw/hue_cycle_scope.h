// A walk round the rim of the colour wheel, one small step per column, running on from column
// to column and from frame to frame.
#pragma once

#include "draw/frame.h"
#include "show/show_state.h"

namespace lumora {

void DrawHueCycleScope(ShowState& show, const Frame& frame);

// One column's step: moves the channel of the phase whose flag is set, and hands over to the
// next phase when the channel passes its bound.
void StepHueCycle(ShowState& show);

} // namespace lumora
