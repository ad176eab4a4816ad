#include "hue_cycle_scope.h"

#include "column_walk.h"

namespace lumora {

namespace {

constexpr double HueStep = 0.05;

// A rise ends once the value exceeds 255; exactly 255 goes on rising.
void Rise(double& channel, int32_t& rising, int32_t& next) {
    if (rising == 1) {
        channel = AddHueStep(channel, HueStep);
        if (channel > 255.0) {
            next = 1;
            rising = 0;
        }
    }
}

// A fall ends once the value is not >= 0; exactly 0 goes on falling.
void Fall(double& channel, int32_t& falling, int32_t& next) {
    if (falling == 1) {
        channel = AddHueStep(channel, -HueStep);
        if (!(channel >= 0.0)) {
            falling = 0;
            next = 1;
        }
    }
}

} // namespace

// The rising steps come first, so a fall handed over by a rise moves in the same column, while a
// rise handed over by a fall first moves in the next column.
void StepHueCycle(HueCycleState& s) {
    Rise(s.Red, s.RedRising, s.BlueFalling);
    Rise(s.Green, s.GreenRising, s.RedFalling);
    Rise(s.Blue, s.BlueRising, s.GreenFalling);
    Fall(s.Red, s.RedFalling, s.BlueRising);
    Fall(s.Green, s.GreenFalling, s.RedRising);
    Fall(s.Blue, s.BlueFalling, s.GreenRising);
}

void DrawHueCycleScope(HueCycleState& state, const Frame& frame) {
    WalkColumns(frame, [&state](int64_t) {
        StepHueCycle(state);
        // The lower trace is a third of the wheel ahead: red byte from blue, green from red,
        // blue from green.
        const ChannelValues v = ChannelValuesOf(state.Red, state.Green, state.Blue);
        return ColumnColours{CrossOf(v, 0, 1, 2), CrossOf(v, 2, 0, 1)};
    });
}

} // namespace lumora
