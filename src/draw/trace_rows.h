// Where each trace's mark sits in a column: the middle row moved by the column's sample, back
// on the middle row when the sample leaves no room.
#pragma once

#include <cstdint>

namespace lumora {

inline int32_t MiddleRow(int32_t height) {
    return height / 2;
}

// Rows 2 .. middle: a sample too big for the room goes back to the middle row, not to the edge.
inline int32_t UpperTraceRow(int32_t height, uint8_t sample) {
    const int32_t row = MiddleRow(height) - sample;
    return row < 2 ? MiddleRow(height) : row;
}

// Rows middle .. Height - 3, with the same fallback.
inline int32_t LowerTraceRow(int32_t height, uint8_t sample) {
    const int64_t row = int64_t{MiddleRow(height)} + sample;
    return row > int64_t{height} - 3 ? MiddleRow(height) : static_cast<int32_t>(row);
}

} // namespace lumora
