// Where a frame can draw. The boundary lets DrawFrame write only the cross marks that the
// frame's size and sample record place, one per trace in each column, so a host that keeps the
// record of the frame in a buffer can take that frame out again by rewriting those pixels alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/pixel_place.h"
#include "frame/frame_buffer.h"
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

// One DrawFrame as the host can know it: its record and size, drawn into rows of
// BufferPitch(width) pixels.
struct FrameMarks {
    HostSampleRecord record{};
    int32_t width = 0;
    int32_t height = 0;

    template <typename PixelFn> void ForEach(PixelFn&& pixel) const {
        ForEachMarkPixel(record, width, height, pixel);
    }
};

// Appends the place (base/pixel_place.h) of every pixel that frame may have written.
inline void AppendMarkPlaces(const FrameMarks& marks, std::vector<uint32_t>& places) {
    marks.ForEach([&](int32_t row, int32_t column) {
        places.push_back(PixelPlace(static_cast<uint32_t>(row), static_cast<uint32_t>(column)));
    });
}

// Rewrites every pixel of those marks with empty: a buffer that held that frame drawn on empty
// is all empty again.
inline void EraseMarks(const FrameMarks& marks, std::span<LumoraPixel> buffer, LumoraPixel empty) {
    const auto pitch = static_cast<size_t>(BufferPitch(marks.width));
    LumoraPixel* pixels = buffer.data();
    marks.ForEach([&](int32_t row, int32_t column) {
        pixels[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)] = empty;
    });
}

} // namespace lumora::host
