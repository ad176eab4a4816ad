// The show's hand-over to the effects: each effect gets its own fields of the show as its state
// and gives them back changed.
#pragma once

#include "frame.h"
#include "programme.h"
#include "show_state.h"

namespace lumora {

// Draws the frame with the planned effect, if any.
void DrawPlannedEffect(ShowState& show, const Frame& frame, const FramePlan& plan);

} // namespace lumora
