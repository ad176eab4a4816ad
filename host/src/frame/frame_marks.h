// Where a frame can draw. The boundary lets DrawFrame write only the cross marks that the
// frame's size and sample record place, one per trace in each column, so a host that keeps the
// record of the frame in a buffer can take that frame out again by rewriting those pixels alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumora/plugin.h"

namespace lumora::host {

// Calls pixel(row, column) for every pixel that a DrawFrame of width x height with this record
// may write: five per mark, in columns 0..width+1 (rows 0..height-1 for a height of 3 or more).
// A pixel may come more than once.
template <typename PixelFn>
void ForEachMarkPixel(const HostSampleRecord& record, int32_t width, int32_t height,
                      PixelFn&& pixel) {
    for (int32_t x = 1; x <= width; ++x) {
        const auto sample = static_cast<size_t>(x % 256);
        for (const int32_t row : {LumoraUpperTraceRow(height, record.Samples[0][sample]),
                                  LumoraLowerTraceRow(height, record.Samples[1][sample])}) {
            pixel(row - 1, x);
            pixel(row, x - 1);
            pixel(row, x);
            pixel(row, x + 1);
            pixel(row + 1, x);
        }
    }
}

} // namespace lumora::host
