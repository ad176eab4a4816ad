// The column walk that every effect draws a frame with: columns 1..Width, the upper mark and then
// the lower mark of each, so the lower trace wins where they meet and each column covers the one
// before it.
#pragma once

#include <cstdint>

#include "cross_mark.h"
#include "frame.h"
#include "trace_rows.h"

namespace lumora {

struct ColumnColours {
    Cross Upper;
    Cross Lower;
};

// coloursOf(x) does the effect's work for column x and answers the colours of its two marks.
template <class ColoursOfColumn> void WalkColumns(const Frame& frame, ColoursOfColumn&& coloursOf) {
    if (frame.Width <= 0) {
        return;
    }
    const uint8_t* upper = frame.Record->Samples[0];
    const uint8_t* lower = frame.Record->Samples[1];
    for (int64_t x = 1; x <= frame.Width; ++x) {
        const ColumnColours colours = coloursOf(x);
        const auto sample = static_cast<uint8_t>(x); // x mod 256
        PlotCross(frame.Pixels, frame.Pitch, x, UpperTraceRow(frame.Height, upper[sample]),
                  colours.Upper);
        PlotCross(frame.Pixels, frame.Pitch, x, LowerTraceRow(frame.Height, lower[sample]),
                  colours.Lower);
    }
}

} // namespace lumora
