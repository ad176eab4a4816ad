// A pixel's place in a buffer of rows, row << 16 | column: how the trail lists what a frame drew
// and how the outputs are told which pixels changed (and the yuv420p converter its 2x2 blocks).
// Rows and columns stay below 65536: a buffer's sides are at most the picture's limit plus two.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::host {

inline constexpr uint32_t PixelPlace(uint32_t row, uint32_t column) {
    return row << 16 | column;
}
inline constexpr uint32_t PlaceRow(uint32_t place) {
    return place >> 16;
}
inline constexpr uint32_t PlaceColumn(uint32_t place) {
    return place & 0xFFFFU;
}
// The place's index in a buffer whose rows are pitch pixels.
inline constexpr size_t PlaceIndex(uint32_t place, size_t pitch) {
    return PlaceRow(place) * pitch + PlaceColumn(place);
}

} // namespace lumora::host
