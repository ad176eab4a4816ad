/*
 * Checks what the resets write to the show's state. The segment resets run directly on a scrambled
 * local state and must leave the other fields alone, while ResetShow runs through the descriptor
 * on the global state and must restore everything. Comparisons take the whole state, so a field
 * written by mistake fails as surely as one forgotten.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "floating_point_mode.h"
#include "host_mode.h"
#include "show_fixture.h"

namespace lumora::test {
namespace {

// The state as ResetShow must leave it. Fields not named here are zero, among them the frame
// counter and the last width.
ShowState Defaults() {
    ShowState show{};
    show.Red = 255.0;
    show.Scale = 1.0;
    show.GreenRising = 1;
    show.RedStep = 1;
    show.GreenStep = 2;
    show.BlueStep = 3;
    const int32_t palette[6] = {400, 400, 200, 0, 80, 250};
    std::copy(std::begin(palette), std::end(palette), show.Palette);
    return show;
}

// A state every field of which differs from every reset's values.
ShowState Scrambled() {
    // Red and blue steps are negative so that a reset writing 1 and 3 can be told from one that
    // leaves the steps alone.
    ShowState show{};
    show.Red = show.Green = show.Blue = 7.5;
    show.Scale = 4.02;
    show.RedFalling = show.GreenFalling = show.BlueFalling = 1;
    show.RedRising = show.BlueRising = 1;
    show.GreenRising = 0;
    show.LastWidth = 512;
    show.RedStep = -1;
    show.GreenStep = 2;
    show.BlueStep = -3;
    show.FrameCounter = 150;
    show.ShowMode = ShowMode::Palette;
    for (int32_t& entry : show.Palette) {
        entry = 33;
    }
    return show;
}

// Each reset on a scrambled state, against the scrambled state with only that reset's fields set.
TEST(SegmentResets, EachWritesOnlyItsOwnFields) {
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* reset_name;
        void (*reset)(ShowState&);
        void (*sets)(ShowState&); // the fields the reset writes, and their values
    };
    const Case cases[] = {
        // Steps keep their signs: -1, 2, -3.
        {"ResetGradient", ResetGradient,
         [](ShowState& expected) {
             expected.Red = expected.Green = expected.Blue = 0.0;
             expected.Scale = 1.0;
             expected.RedFalling = expected.GreenFalling = expected.BlueFalling = 0;
             expected.RedRising = expected.BlueRising = 0;
             expected.GreenRising = 1;
             expected.LastWidth = 0;
         }},
        // Scale 4.02 and LastWidth 512 stay.
        {"ResetHueCycle", ResetHueCycle,
         [](ShowState& expected) {
             expected.Red = 255.0;
             expected.Green = expected.Blue = 0.0;
             expected.RedFalling = expected.GreenFalling = expected.BlueFalling = 0;
             expected.RedRising = expected.BlueRising = 0;
             expected.GreenRising = 1;
         }},
        // Phase flags stay where the hue cycle left them.
        {"ResetPulse", ResetPulse,
         [](ShowState& expected) {
             expected.Red = expected.Green = expected.Blue = 255.0;
             expected.RedStep = 1;
             expected.GreenStep = 2;
             expected.BlueStep = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reset_name);
        // The reset and its expected writes start from equal states, so a difference comes from
        // the reset alone.
        ShowState show = Scrambled();
        c.reset(show);
        ShowState expected = Scrambled();
        c.sets(expected);
        EXPECT_EQ(show, expected);
    }
}

using ResetShowTest = ShowTest;

TEST_F(ResetShowTest, RestoresEveryDefaultWhateverCameBefore) {
    // Written straight into the global state, which puts the show in the palette programme at
    // frame 150 with a foreign palette.
    TheShow = Scrambled();
    plugin_->ResetShow();
    EXPECT_EQ(Show(), Defaults());
    // A second reset, now from the defaults, must change nothing.
    plugin_->ResetShow();
    EXPECT_EQ(Show(), Defaults());
}

TEST_F(ResetShowTest, MidPaletteProgrammeRestartsTheCyclingProgramme) {
    Toggle();
    // The refresh at frame 200 returns the counter to 0, so 350 frames end at 150, beyond the
    // blank frame 100.
    Skip(350); // past a refresh, into the second layout
    ASSERT_EQ(Show().ShowMode, ShowMode::Palette);
    Reset();
    EXPECT_EQ(Show(), Defaults());
    ScopeProbe probe(1);
    Draw(probe);
    EXPECT_EQ(Show().FrameCounter, 1);
    EXPECT_EQ(probe.UpperCentre(1), 0x000C0602u); // the gradient's first column
}

TEST_F(ResetShowTest, SetsTheShowFloatingPointModeAndLeavesIt) {
    // Starts from a mode unlike the show's, so the check can tell that ResetShow set it. The
    // fixture's destructor puts back the mode saved before the test.
    WriteFloatingPointMode(LoweredHostMode);
    plugin_->ResetShow();
    EXPECT_TRUE(SameControls(ReadFloatingPointMode(), ShowFloatingPointMode));
    // Volatile keeps the compiler from working out the divisions itself. They must give infinity
    // and NaN at run time, which needs the floating-point exceptions masked.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
}

} // namespace
} // namespace lumora::test
