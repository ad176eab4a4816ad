/*
 * Checks how the hue-cycle scope turns its colour, 0.05 of a channel per column, and what it
 * paints on the way. The state carries the channels and six phase flags, and both StepHueCycle and
 * DrawHueCycleScope move it on. The tests therefore reach a distant column by stepping without
 * drawing, then draw just the columns they probe. A colour depends on the columns stepped before
 * it, so each test begins from the same red start.
 */
#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "floating_point_mode.h"
#include "hue_cycle_scope.h"

namespace lumora::test {
namespace {

// Where each hue-cycle segment starts: pure red, green about to rise.
constexpr HueCycleState Start{255.0, 0.0, 0.0, 0, 0, 0, 0, 1, 0};

class HueCycleScopeTest : public ::testing::Test {
  protected:
    // Moves the state on by `columns` columns without drawing them.
    void Skip(int columns) {
        for (int i = 0; i < columns; ++i) {
            StepHueCycle(state_);
        }
    }

    // Answers the index of the flag that is 1, in the order the phases follow one another, or -1
    // if none is. A second flag at 1 fails the test.
    int SetFlag() const {
        const int32_t flags[] = {state_.GreenRising,  state_.RedFalling, state_.BlueRising,
                                 state_.GreenFalling, state_.RedRising,  state_.BlueFalling};
        int set = -1;
        for (int i = 0; i < 6; ++i) {
            if (flags[i] == 1) {
                EXPECT_EQ(set, -1) << "more than one phase flag set";
                set = i;
            }
        }
        return set;
    }

    // Constructed before each test body, so the accumulated steps and the exact comparisons run
    // under one fixed floating-point mode.
    ShowFloatingPointScope mode_;
    HueCycleState state_ = Start;
};

TEST_F(HueCycleScopeTest, FirstColumnsLetGreenRise) {
    ScopeProbe probe(2);
    DrawHueCycleScope(state_, probe.AsFrame());
    // Green's fraction spills into the low byte: 0.05 x 256 = 12.8 gives 0x0D, and two steps give
    // 25.6, or 0x1A. Arms are 80 darker, so 255 becomes 175, 0xAF.
    EXPECT_EQ(probe.UpperCentre(1), 0x00FF000Du);
    EXPECT_EQ(probe.UpperArm(1), 0x00AF0000u);
    EXPECT_EQ(probe.LowerCentre(1), 0x0000FF00u);
    EXPECT_EQ(probe.LowerArm(1), 0x0000AF00u);
    EXPECT_EQ(probe.UpperCentre(2), 0x00FF001Au);
    EXPECT_EQ(state_.Green, 0.1);
}

TEST_F(HueCycleScopeTest, AFrameRunsOnFromTheLastColumnOfTheFrameBefore) {
    ScopeProbe whole(512);
    DrawHueCycleScope(state_, whole.AsFrame());
    EXPECT_EQ(whole.UpperCentre(512), 0x00FF199Au);
    EXPECT_NEAR(state_.Green, 25.6, 1e-9);
    EXPECT_EQ(SetFlag(), 0);
    const HueCycleState after_one = state_;

    // The same 512 columns, split over two frames, must end on exactly the same channels.
    state_ = Start;
    ScopeProbe first(256);
    ScopeProbe second(256);
    DrawHueCycleScope(state_, first.AsFrame());
    DrawHueCycleScope(state_, second.AsFrame());
    EXPECT_EQ(state_.Red, after_one.Red);
    EXPECT_EQ(state_.Green, after_one.Green);
    EXPECT_EQ(state_.Blue, after_one.Blue);
    EXPECT_EQ(SetFlag(), 0);
    EXPECT_EQ(second.UpperCentre(256), 0x00FF199Au);
}

struct BoundaryCase {
    int column; // counted from the first column after the reset
    LumoraPixel upper_centre, upper_arm, lower_centre, lower_arm;
};

// Probes a column by skipping the columns before it and drawing it as column 1 of a frame.
TEST_F(HueCycleScopeTest, PhaseBoundariesColourAsTheyCross) {
    // At column 5100 red has already dropped to 254.95 while green is full: 0xFEF333 + 0xFF00 =
    // 0xFFF233.
    const BoundaryCase cases[] = {
        {5099, 0x00FFFEF3, 0x00AFAEF3, 0x0000FFFF, 0x0000AFAF},
        {5100, 0x00FFF233, 0x00AFA233, 0x0000FFF2, 0x0000AFA2},
        {10199, 0x0000FF00, 0x0000AF00, 0x000000FF, 0x000000AF},
    };
    for (const BoundaryCase& c : cases) {
        state_ = Start;
        Skip(c.column - 1);
        ScopeProbe probe(1);
        DrawHueCycleScope(state_, probe.AsFrame());
        EXPECT_EQ(probe.UpperCentre(1), c.upper_centre) << "column " << c.column;
        EXPECT_EQ(probe.UpperArm(1), c.upper_arm) << "column " << c.column;
        EXPECT_EQ(probe.LowerCentre(1), c.lower_centre) << "column " << c.column;
        EXPECT_EQ(probe.LowerArm(1), c.lower_arm) << "column " << c.column;
    }
}

TEST_F(HueCycleScopeTest, RiseHandsOverInTheSameColumnAndFallInTheNext) {
    // Green crosses 255 at column 5100 and red takes its first fall there. Red passes zero at
    // 10199, but blue waits until 10200.
    Skip(5100);
    EXPECT_EQ(SetFlag(), 1);
    EXPECT_GT(state_.Green, 255.0);
    EXPECT_EQ(state_.Red, 254.95);
    Skip(5099); // column 10199
    EXPECT_EQ(SetFlag(), 2);
    EXPECT_LT(state_.Red, 0.0);
    EXPECT_EQ(state_.Blue, 0.0);
    Skip(1); // column 10200
    EXPECT_EQ(state_.Blue, 0.05);
}

// The phases end where the accumulated steps cross their bounds: 5100 or 5101 steps each.
TEST_F(HueCycleScopeTest, PhaseEndsFollowFromTheArithmetic) {
    std::vector<int> ends;
    int phase = SetFlag();
    for (int column = 1; column <= 36000; ++column) {
        StepHueCycle(state_);
        const int now = SetFlag();
        if (now != phase) {
            ends.push_back(column);
            EXPECT_EQ(now, (phase + 1) % 6) << "column " << column;
            phase = now;
        }
    }
    // Six phases close the circle at column 30600; the seventh end belongs to the next turn.
    EXPECT_EQ(ends, (std::vector<int>{5100, 10199, 15299, 20399, 25500, 30600, 35701}));
}

TEST_F(HueCycleScopeTest, NoColumnsTakeNoStep) {
    Canvas canvas(4, 9, 6);
    // A negative width counts as no columns.
    DrawHueCycleScope(state_, Frame{canvas.Pixels.data(), -3, 9, 6, &canvas.Record});
    EXPECT_EQ(canvas.CountWritten(), 0u);
    EXPECT_EQ(state_.Green, 0.0);
    EXPECT_EQ(SetFlag(), 0);
}

} // namespace
} // namespace lumora::test
