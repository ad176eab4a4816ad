// Three channels bouncing between 80 and 255 at their own whole-number speeds, once per frame.
#pragma once

#include "draw/frame.h"
#include "show/show_state.h"

namespace lumora {

void DrawPulseScope(ShowState& show, const Frame& frame);

} // namespace lumora
