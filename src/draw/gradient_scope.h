// A gradient stretched across the width: column x shows 12x, 6x and 2x over a common divisor
// that grows until the last column fits.
#pragma once

#include "draw/frame.h"
#include "show/show_state.h"

namespace lumora {

void DrawGradientScope(ShowState& show, const Frame& frame);

} // namespace lumora
