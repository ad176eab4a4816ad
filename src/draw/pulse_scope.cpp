#include "draw/pulse_scope.h"

#include "draw/column_walk.h"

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

void DrawPulseScope(ShowState& show, const Frame& frame) {
    Bounce(show.Red, show.RedStep);
    Bounce(show.Green, show.GreenStep);
    Bounce(show.Blue, show.BlueStep);
    // One set of colours for the whole frame; the lower trace takes red from green, green from
    // blue and blue from red.
    const ColumnColours marks{CrossOf(show.Red, show.Green, show.Blue),
                              CrossOf(show.Green, show.Blue, show.Red)};
    WalkColumns(frame, [&marks](int64_t) { return marks; });
}

} // namespace lumora
