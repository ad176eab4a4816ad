// The show's three operations that the entry points carry out.
#pragma once

#include "frame.h"
#include "show_state.h"

namespace lumora {

// Counts the frame and carries out that frame of the running programme. A frame outside the
// drawable limits still runs its reset or palette refresh; only its effect is skipped.
void AdvanceShow(ShowState& show, const Frame& frame);

// Switches between the cycling programme and the palette programme. The frame counter
// is carried over, so the other programme joins its own timeline at the next frame.
void ToggleShowMode(ShowState& show);

} // namespace lumora
