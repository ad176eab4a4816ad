#include "pulse_scope.h"

#include "column_walk.h"

namespace lumora {

namespace {

// The value that crosses a bound is drawn as it is; only the step turns back.
void Bounce(double& value, int32_t& step) {
    value = Add(value, static_cast<double>(step));
    if (value > 255.0) {
        step = -step;
    }
    if (!(value >= 80.0)) {
        step = -step;
    }
}

} // namespace

void DrawPulseScope(PulseState& state, const Frame& frame) {
    Bounce(state.Red, state.RedStep);
    Bounce(state.Green, state.GreenStep);
    Bounce(state.Blue, state.BlueStep);
    // One set of colours for the whole frame; the lower trace takes red from green, green from
    // blue and blue from red.
    const ChannelValues v = ChannelValuesOf(state.Red, state.Green, state.Blue);
    const ColumnColours marks{CrossOf(v, 0, 1, 2), CrossOf(v, 1, 2, 0)};
    WalkColumns(frame, [&marks](int64_t) { return marks; });
}

} // namespace lumora
