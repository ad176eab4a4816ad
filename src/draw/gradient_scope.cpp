#include "draw/gradient_scope.h"

#include "draw/column_walk.h"

namespace lumora {

namespace {

constexpr double ScaleGrowth = 0.01;

// The column's values over the current divisor; the products are exact in 64 bits.
void SetGradientChannels(ShowState& show, int64_t x) {
    show.Red = Divide(12 * x, show.Scale);
    show.Green = Divide(6 * x, show.Scale);
    show.Blue = Divide(2 * x, show.Scale);
}

// A column whose three values all exceed 255 grows the divisor for the columns after it.
void GrowScale(ShowState& show) {
    if (show.Red > 255.0 && show.Green > 255.0 && show.Blue > 255.0) {
        show.Scale = Add(show.Scale, ScaleGrowth);
    }
}

} // namespace

void DrawGradientScope(ShowState& show, const Frame& frame) {
    // A new width starts the stretching over.
    if (show.LastWidth == 0 || show.LastWidth != frame.Width) {
        show.LastWidth = frame.Width;
        show.Scale = 1.0;
    }
    WalkColumns(frame, [&show](int64_t x) {
        SetGradientChannels(show, x);
        GrowScale(show);
        // The lower trace shows the channels in reversed order.
        const ChannelValues v = ChannelValuesOf(show.Red, show.Green, show.Blue);
        return ColumnColours{CrossOf(v, 0, 1, 2), CrossOf(v, 2, 1, 0)};
    });
}

} // namespace lumora
