// The show's three operations that the entry points carry out.
#pragma once

#include "draw/frame.h"
#include "show/show_state.h"

namespace lumora {

// Counts the frame and carries out that frame of the running programme. A frame outside the
// drawable limits still runs its reset or palette refresh; only its effect is skipped.
void AdvanceShow(ShowState& show, const Frame& frame);

// Switches between the cycling programme (0) and the palette programme (1). The frame counter
// is carried over, so the other programme joins its own timeline at the next frame.
void ToggleShowMode(ShowState& show);

} // namespace lumora
