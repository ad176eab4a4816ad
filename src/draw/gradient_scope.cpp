#include "draw/gradient_scope.h"

#include <new>
#include <vector>

#include "draw/column_walk.h"

namespace lumora {

namespace {

constexpr double ScaleGrowth = 0.01;

// A new width starts the stretching over.
void StartOverAtNewWidth(ShowState& show, int32_t width) {
    if (show.LastWidth == 0 || show.LastWidth != width) {
        show.LastWidth = width;
        show.Scale = 1.0;
    }
}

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

// Once a call at a width leaves Scale as it found it, every later call at that width and Scale
// computes the same values in every column. Their colours are kept from such a call and reused.
struct StretchedGradient {
    static constexpr int32_t MaxWidth = 8192;

    bool Holds(int32_t width, double scale) const {
        return width > 0 && width == Width && scale == Scale;
    }

    int32_t Width = 0;
    double Scale = 0.0;
    std::vector<ColumnColours> Columns; // column x at index x - 1
    double Red = 0.0, Green = 0.0, Blue = 0.0;
};

StretchedGradient& Kept() {
    static StretchedGradient kept;
    return kept;
}

// Makes room to record a call at this width; false when it is not worth keeping.
bool StartRecording(StretchedGradient& kept, int32_t width) {
    kept.Width = 0;
    kept.Columns.clear();
    if (width <= 0 || width > StretchedGradient::MaxWidth) {
        return false;
    }
    try {
        kept.Columns.reserve(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void DrawKeptGradient(ShowState& show, const Frame& frame, const StretchedGradient& kept) {
    WalkColumns(frame, [&kept](int64_t x) { return kept.Columns[static_cast<size_t>(x - 1)]; });
    show.Red = kept.Red;
    show.Green = kept.Green;
    show.Blue = kept.Blue;
}

} // namespace

void DrawGradientScope(ShowState& show, const Frame& frame) {
    StartOverAtNewWidth(show, frame.Width);
    StretchedGradient& kept = Kept();
    if (kept.Holds(frame.Width, show.Scale)) {
        DrawKeptGradient(show, frame, kept);
        return;
    }
    const double scale = show.Scale;
    const bool recording = StartRecording(kept, frame.Width);
    WalkColumns(frame, [&](int64_t x) {
        SetGradientChannels(show, x);
        GrowScale(show);
        // The lower trace shows the channels in reversed order.
        const ChannelValues v = ChannelValuesOf(show.Red, show.Green, show.Blue);
        const ColumnColours colours{CrossOf(v, 0, 1, 2), CrossOf(v, 2, 1, 0)};
        if (recording) {
            kept.Columns.push_back(colours);
        }
        return colours;
    });
    if (recording && show.Scale == scale) {
        kept = {frame.Width, scale, std::move(kept.Columns), show.Red, show.Green, show.Blue};
    }
}

} // namespace lumora
