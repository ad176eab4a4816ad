// Where each trace's mark sits in a column: the middle row moved by the column's sample, back
// on the middle row when the sample leaves no room.
#pragma once

#include <cstdint>

#include "lumora/plugin.h"

namespace lumora {

// Rows 2 .. middle: a sample too big for the room goes back to the middle row, not to the edge.
// The rule is the boundary's, which hosts rely on to know where a frame can draw.
inline int32_t UpperTraceRow(int32_t height, uint8_t sample) {
    return LumoraUpperTraceRow(height, sample);
}

// Rows middle .. Height - 3, with the same fallback.
inline int32_t LowerTraceRow(int32_t height, uint8_t sample) {
    return LumoraLowerTraceRow(height, sample);
}

} // namespace lumora
