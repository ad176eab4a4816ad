/*
 * Checks the cycling programme at two levels. The first two tests call the step directly on a
 * state made by hand, so each frame number is judged alone and nothing is drawn. The fixture's
 * tests run whole frames through the show and look at the pixels and the counter, including what
 * happens when the palette programme runs in between and the frame counter is carried across.
 */
#include <optional>

#include <gtest/gtest.h>

#include "gradient_scope.h"
#include "programme.h"
#include "show_fixture.h"

namespace lumora::test {
namespace {

using programme::Effect;

struct Segment {
    int32_t first, last;
    std::optional<Effect> effect; // empty: the frame draws nothing
    FixedColours colours;
};

constexpr std::optional<Effect> Blank{};

constexpr FixedColours None{};
constexpr FixedColours YellowOverGreen{400, 400, 80, 80, 400, 80};
constexpr FixedColours WhiteOverLightBlue{260, 260, 260, 0, 200, 400};

TEST(CyclingProgramme, RunsFiveSegmentsWithBlankFramesBetween) {
    const Segment timeline[] = {
        {1, 199, Effect::Gradient, None},
        {200, 200, Blank, None},
        {201, 299, Effect::FixedColour, YellowOverGreen},
        {300, 300, Blank, None},
        {301, 499, Effect::HueCycle, None},
        {500, 500, Blank, None},
        {501, 699, Effect::FixedColour, WhiteOverLightBlue},
        {700, 700, Blank, None},
        {701, 899, Effect::Pulse, None},
        {900, 900, Blank, None},
    };
    for (const Segment& segment : timeline) {
        for (int32_t n = segment.first; n <= segment.last; ++n) {
            // A new state for each frame keeps one frame's reset from hiding a fault in the next.
            ShowState show{};
            show.FrameCounter = n;
            const FramePlan plan = StepCyclingProgramme(show, n);
            ASSERT_EQ(plan.Draws, segment.effect) << "frame " << n;
            const FixedColours& c = plan.Colours;
            const FixedColours& e = segment.colours;
            EXPECT_TRUE(c.UpperRed == e.UpperRed && c.UpperGreen == e.UpperGreen &&
                        c.UpperBlue == e.UpperBlue && c.LowerRed == e.LowerRed &&
                        c.LowerGreen == e.LowerGreen && c.LowerBlue == e.LowerBlue)
                << "frame " << n;
            // The step leaves the counter as it was given, except at frame 900, where 0 makes the
            // next frame number 1.
            EXPECT_EQ(show.FrameCounter, n == 900 ? 0 : n);
        }
    }
}

// Which reset runs on which frame: the gradient's sets Scale 1.0, the hue cycle's sets pure
// red, the pulse's sets white with steps 1, 2, 3.
TEST(CyclingProgramme, OpensEachSegmentWithItsReset) {
    ShowState start{};
    // Values that none of the resets produces, so a reset that runs on the wrong frame shows up as
    // a difference.
    start.Red = start.Green = start.Blue = 7.0;
    start.Scale = 3.0;
    start.RedStep = -1;
    for (int32_t n = 1; n <= 900; ++n) {
        ShowState show = start;
        StepCyclingProgramme(show, n);
        ShowState expected = start;
        if (n == 1) {
            ResetGradient(expected);
        } else if (n == 201 || n == 301 || n == 501) {
            // Frames 201 and 501 open fixed-colour segments, whose colours come from the plan, yet
            // the hue cycle's reset runs there as well.
            ResetHueCycle(expected);
        } else if (n == 701) {
            ResetPulse(expected);
        }
        // Compares the whole record, so a reset that touches a field beyond its own fails too. The
        // counter starts at 0 here, which is why frame 900 needs no case above.
        EXPECT_EQ(show, expected) << "frame " << n;
    }
}

using CyclingShowTest = ShowTest;

TEST_F(CyclingShowTest, BlankFramesLeaveThePictureAlone) {
    for (int32_t n = 1; n <= 900; ++n) {
        // A fresh canvas per frame: pixels left from an earlier frame would count as written on a
        // blank one.
        ScopeProbe probe(3);
        Draw(probe);
        const bool blank = n == 200 || n == 300 || n == 500 || n == 700 || n == 900;
        EXPECT_EQ(probe.CountWritten() == 0, blank) << "frame " << n;
    }
    EXPECT_EQ(Show().FrameCounter, 0);
}

TEST_F(CyclingShowTest, FrameAfterTheLoopDrawsWhatTheFirstDid) {
    ScopeProbe first(512);
    Draw(first);
    ScopeProbe later(512);
    // One frame before this loop and 899 in it complete the 900, so the next draw is frame 1
    // again.
    for (int n = 2; n <= 900; ++n) {
        Draw(later);
    }
    ScopeProbe again(512);
    Draw(again);
    EXPECT_EQ(again.Pixels, first.Pixels);
}

TEST_F(CyclingShowTest, DrawingBeforeAnyResetStartsFromTheZeroedState) {
    ScopeProbe after_reset(300);
    Draw(after_reset);
    // All zero means Cycling with the counter at 0, so the next draw is frame 1, whose gradient
    // reset replaces the zero Scale before anything is divided by it.
    TheShow = ShowState{};
    ScopeProbe zeroed(300);
    Draw(zeroed);
    EXPECT_EQ(zeroed.Pixels, after_reset.Pixels);
}

// Back from the palette programme at 150: frame 151 goes on stretching with the Scale the
// gradient grew, without starting over.
TEST_F(CyclingShowTest, ReturnIntoTheGradientKeepsItsScale) {
    ScopeProbe probe(512);
    Draw(probe);
    Draw(probe);
    const double scale = Show().Scale;
    // Two frames must have grown Scale well past the reset value 1.0, or the comparison below
    // could not tell a kept Scale from a fresh one.
    ASSERT_GT(scale, 4.0);
    Toggle();
    // Two frames drawn and 148 skipped leave the counter at 150.
    Skip(148);
    Toggle();
    ScopeProbe returned(512);
    Draw(returned);
    EXPECT_EQ(Show().FrameCounter, 151);
    EXPECT_EQ(Show().Scale, scale);
    EXPECT_EQ(returned.Pixels, probe.Pixels); // the stretched gradient, as on frame 2
}

TEST_F(CyclingShowTest, ReturnAfterTheRefreshStartsFromFrameOne) {
    Toggle();
    // The 200th palette frame refreshes the palette and sets the counter to 0, which the toggle
    // then carries over.
    Skip(200);
    Toggle();
    ScopeProbe probe(2);
    Draw(probe);
    EXPECT_EQ(Show().FrameCounter, 1);
    // Red 12, green 6 and blue 2, one byte each.
    EXPECT_EQ(probe.UpperCentre(1), 0x000C0602u);
}

TEST_F(CyclingShowTest, ReturnAtFrame199LandsOnTheBlankFrame) {
    Toggle();
    // Stops one frame short of the palette loop's end, so 199 is carried over and the next frame
    // is 200, a blank one in the cycling timeline.
    Skip(199);
    Toggle();
    ScopeProbe probe(2);
    Draw(probe);
    EXPECT_EQ(Show().FrameCounter, 200);
    EXPECT_EQ(probe.CountWritten(), 0u);
}

} // namespace
} // namespace lumora::test
