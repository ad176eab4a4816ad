/*
 * Checks the pulse scope, which moves each channel by its own signed step once per frame and
 * paints all columns in the result. A channel turns when it goes above 255 or below 80, so the
 * three drift apart. The tests replay frames from the white start and compare state and colours,
 * because a frame follows from those before it.
 */
#include <gtest/gtest.h>

#include "canvas.h"
#include "floating_point_mode.h"
#include "pulse_scope.h"

namespace lumora::test {
namespace {

struct PulseFrame {
    int frame; // calls since the reset, the first being 1
    double red, green, blue;
    int32_t red_step, green_step, blue_step;
    LumoraPixel upper_centre, upper_arm, lower_centre, lower_arm;
};

// Where each pulse segment starts: white, steps 1, 2 and 3.
constexpr PulseState Start{255.0, 255.0, 255.0, 1, 2, 3};

TEST(PulseScope, FollowsItsTrajectoryFromTheReset) {
    // Values overshoot before turning: frame 1 holds 256, 257, 258 with the steps already
    // negative, and the centre clamps to white. The bounds themselves do not turn a channel: red
    // at 80 keeps falling until 79, and green at 255 keeps its step of 2. The lower trace takes
    // the channels as green, blue, red.
    const PulseFrame expected[] = {
        {1, 256, 257, 258, -1, -2, -3, 0x00FFFFFF, 0x00B0B1B2, 0x00FFFFFF, 0x00B1B2B0},
        {2, 255, 255, 255, -1, -2, -3, 0x00FFFFFF, 0x00AFAFAF, 0x00FFFFFF, 0x00AFAFAF},
        {3, 254, 253, 252, -1, -2, -3, 0x00FEFDFC, 0x00AEADAC, 0x00FDFCFE, 0x00ADACAE},
        {61, 196, 137, 78, -1, -2, 3, 0x00C4894E, 0x00743900, 0x00894EC4, 0x00390074},
        {62, 195, 135, 81, -1, -2, 3, 0x00C38751, 0x00733701, 0x008751C3, 0x00370173},
        {177, 80, 253, 90, -1, 2, -3, 0x0050FD5A, 0x0000AD0A, 0x00FD5A50, 0x00AD0A00},
        {178, 79, 255, 87, 1, 2, -3, 0x004FFF57, 0x0000AF07, 0x00FF574F, 0x00AF0700},
        {199, 100, 217, 132, 1, -2, 3, 0x0064D984, 0x00148934, 0x00D98464, 0x00893414},
    };
    const ShowFloatingPointScope mode;
    PulseState state = Start;
    int frame = 0;
    for (const PulseFrame& e : expected) {
        ScopeProbe probe(2);
        // The state runs on between table rows, so the rows must stand in ascending frame order.
        // Clearing before each draw leaves just the last frame in the probe.
        while (frame < e.frame) {
            probe.Clear();
            DrawPulseScope(state, probe.AsFrame());
            ++frame;
        }
        EXPECT_EQ(state.Red, e.red) << "frame " << e.frame;
        EXPECT_EQ(state.Green, e.green) << "frame " << e.frame;
        EXPECT_EQ(state.Blue, e.blue) << "frame " << e.frame;
        EXPECT_EQ(state.RedStep, e.red_step) << "frame " << e.frame;
        EXPECT_EQ(state.GreenStep, e.green_step) << "frame " << e.frame;
        EXPECT_EQ(state.BlueStep, e.blue_step) << "frame " << e.frame;
        for (int x = 1; x <= 2; ++x) { // every column gets the frame's colours
            EXPECT_EQ(probe.UpperCentre(x), e.upper_centre) << "frame " << e.frame;
            EXPECT_EQ(probe.UpperArm(x), e.upper_arm) << "frame " << e.frame;
            EXPECT_EQ(probe.LowerCentre(x), e.lower_centre) << "frame " << e.frame;
            EXPECT_EQ(probe.LowerArm(x), e.lower_arm) << "frame " << e.frame;
        }
    }
}

TEST(PulseScope, AdvancesEvenWithNoColumns) {
    const ShowFloatingPointScope mode;
    PulseState state = Start;
    Canvas canvas(4, 9, 6);
    DrawPulseScope(state, Frame{canvas.Pixels.data(), 0, 9, 6, &canvas.Record});
    EXPECT_EQ(canvas.CountWritten(), 0u);
    // One step is taken although nothing is drawn: 255 + 3 = 258, past the bound, so the step
    // turns negative.
    EXPECT_EQ(state.Blue, 258.0);
    EXPECT_EQ(state.BlueStep, -3);
}

} // namespace
} // namespace lumora::test
