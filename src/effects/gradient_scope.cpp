#include "gradient_scope.h"

#include <array>
#include <cstddef>

#include "column_walk.h"

namespace lumora {

namespace {

constexpr double ScaleGrowth = 0.01;

// A new width starts the stretching over.
void StartOverAtNewWidth(GradientState& state, int32_t width) {
    if (state.LastWidth == 0 || state.LastWidth != width) {
        state.LastWidth = width;
        state.Scale = 1.0;
    }
}

// The column's values over the current divisor; the products are exact in 64 bits.
void SetGradientChannels(GradientState& state, int64_t x) {
    state.Red = Divide(12 * x, state.Scale);
    state.Green = Divide(6 * x, state.Scale);
    state.Blue = Divide(2 * x, state.Scale);
}

// A column whose three values all exceed 255 grows the divisor for the columns after it.
void GrowScale(GradientState& state) {
    if (state.Red > 255.0 && state.Green > 255.0 && state.Blue > 255.0) {
        state.Scale = Add(state.Scale, ScaleGrowth);
    }
}

// Derived data, not state of the show: once a call at a width leaves Scale as it found it, every
// later call at that width and Scale computes the same values in every column, so the colours of
// such a call (and the channel values it ends with) are a function of the width and Scale alone.
// They are kept from that call and reused; dropping them at any moment changes no pixel and no
// field of GradientState, only the time a call takes. Module-wide, like the show itself, in static
// storage of a fixed size, so keeping them allocates nothing and cannot fail.
struct StretchedGradient {
    static constexpr int32_t MaxWidth = 8192;

    bool Holds(int32_t width, double scale) const {
        return width > 0 && width == Width && scale == Scale;
    }

    int32_t Width = 0; // 0 while nothing is kept
    double Scale = 0.0;
    std::array<ColumnColours, MaxWidth> Columns; // column x at index x - 1
    double Red = 0.0, Green = 0.0, Blue = 0.0;
};

StretchedGradient& Kept() {
    static StretchedGradient kept;
    return kept;
}

void DrawKeptGradient(GradientState& state, const Frame& frame, const StretchedGradient& kept) {
    WalkColumns(frame, [&kept](int64_t x) { return kept.Columns[static_cast<size_t>(x - 1)]; });
    state.Red = kept.Red;
    state.Green = kept.Green;
    state.Blue = kept.Blue;
}

} // namespace

void DrawGradientScope(GradientState& state, const Frame& frame) {
    StartOverAtNewWidth(state, frame.Width);
    StretchedGradient& kept = Kept();
    if (kept.Holds(frame.Width, state.Scale)) {
        DrawKeptGradient(state, frame, kept);
        return;
    }
    const double scale = state.Scale;
    // Recording overwrites the columns, so what was kept is dropped first.
    const bool recording = frame.Width > 0 && frame.Width <= StretchedGradient::MaxWidth;
    kept.Width = 0;
    WalkColumns(frame, [&](int64_t x) {
        SetGradientChannels(state, x);
        GrowScale(state);
        // The lower trace shows the channels in reversed order.
        const ChannelValues v = ChannelValuesOf(state.Red, state.Green, state.Blue);
        const ColumnColours colours{CrossOf(v, 0, 1, 2), CrossOf(v, 2, 1, 0)};
        if (recording) {
            kept.Columns[static_cast<size_t>(x - 1)] = colours;
        }
        return colours;
    });
    if (recording && state.Scale == scale) {
        kept.Width = frame.Width;
        kept.Scale = scale;
        kept.Red = state.Red;
        kept.Green = state.Green;
        kept.Blue = state.Blue;
    }
}

} // namespace lumora
