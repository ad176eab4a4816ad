/*
 * Draws the gradient scope into probe canvases and checks both the packed colours and the state
 * each call leaves behind. That state, the three channels, the divisor Scale and LastWidth, passes
 * from call to call, so the order of draws matters: the first call at a width raises Scale while
 * it walks the columns, and later calls at that width divide by the settled Scale from the first
 * column on. Expected divisors and channels are built with the same Add and Divide steps inside
 * the same floating-point scope, which is why many of them are compared exactly.
 */
#include <gtest/gtest.h>

#include "canvas.h"
#include "exact.h"
#include "floating_point_mode.h"
#include "gradient_scope.h"

namespace lumora::test {
namespace {

// Where each gradient segment starts: channels 0, divisor 1, no width seen.
constexpr GradientState Start{0.0, 0.0, 0.0, 1.0, 0};

class GradientScopeTest : public ::testing::Test {
  protected:
    // Also covers the expected values, which the test bodies compute with Add and Divide while it
    // is held.
    ShowFloatingPointScope mode_;
    GradientState state_ = Start;
};

// 1.0 plus `steps` additions of 0.01, each rounded as the show rounds it.
double ScaleAfter(int steps) {
    // Added step by step because each sum is rounded; 1.0 + steps * 0.01 could differ in the last
    // bits and fail the exact comparisons.
    double scale = 1.0;
    for (int i = 0; i < steps; ++i) {
        scale = Add(scale, 0.01);
    }
    return scale;
}

struct ColumnCase {
    int32_t x;
    LumoraPixel upper_centre, upper_arm, lower_centre, lower_arm;
};

TEST_F(GradientScopeTest, FirstCallCompressesTheGradient) {
    ScopeProbe probe(512);
    DrawGradientScope(state_, probe.AsFrame());
    // While the divisor is 1, column x has red 12x, green 6x and blue 2x: column 21 gives 252, 126
    // and 42, or 0xFC7E2A. Arms lose 80 before clamping, so red 264 in column 22 shows as 0xFF in
    // the centre and 184 = 0xB8 in the arm. In these rows the lower colours are the upper ones
    // with red and blue exchanged.
    const ColumnCase cases[] = {
        {1, 0x000C0602, 0x00000000, 0x0002060C, 0x00000000},
        {21, 0x00FC7E2A, 0x00AC2E00, 0x002A7EFC, 0x00002EAC},
        {22, 0x00FF842C, 0x00B83400, 0x002C84FF, 0x000034B8},
        {127, 0x00FFFFFE, 0x00FFFFAE, 0x00FEFFFF, 0x00AEFFFF},
        {128, 0x00FFFFFF, 0x00FFFFB0, 0x00FFFFFF, 0x00B0FFFF},
    };
    for (const ColumnCase& c : cases) {
        EXPECT_EQ(probe.UpperCentre(c.x), c.upper_centre) << "column " << c.x;
        EXPECT_EQ(probe.UpperArm(c.x), c.upper_arm) << "column " << c.x;
        EXPECT_EQ(probe.LowerCentre(c.x), c.lower_centre) << "column " << c.x;
        EXPECT_EQ(probe.LowerArm(c.x), c.lower_arm) << "column " << c.x;
    }
    // Blue in the last column is 1024 before division. After 301 steps 1024 / 4.01 is still about
    // 255.4; step 302 makes it 1024 / 4.02, about 254.7, which fits.
    EXPECT_EQ(state_.Scale, ScaleAfter(302));
    EXPECT_EQ(state_.LastWidth, 512);
}

// Column 128 grows the divisor after it is drawn; 129 divides by 1.01 and grows it again; 130
// divides by 1.02 and fits.
TEST_F(GradientScopeTest, ScaleGrowsOneStepPerColumnThatOverflows) {
    const struct {
        int32_t width;
        double scale;
        double blue;
    } cases[] = {
        {127, 1.0, 254.0},
        {128, ScaleAfter(1), 256.0},
        {129, ScaleAfter(2), Divide(258, ScaleAfter(1))},
        {130, ScaleAfter(2), Divide(260, ScaleAfter(2))},
    };
    for (const auto& c : cases) {
        // Without this reset the next width would start from the Scale and LastWidth of the one
        // before.
        state_ = Start;
        ScopeProbe probe(c.width);
        DrawGradientScope(state_, probe.AsFrame());
        EXPECT_EQ(state_.Scale, c.scale) << "width " << c.width;
        EXPECT_EQ(state_.Blue, c.blue) << "width " << c.width;
    }
    // Shows why column 129 still raises the divisor and column 130 does not: the first quotient is
    // above 255, the second below.
    EXPECT_NEAR(Divide(258, ScaleAfter(1)), 255.45, 0.01);
    EXPECT_NEAR(Divide(260, ScaleAfter(2)), 254.90, 0.01);
}

TEST_F(GradientScopeTest, FirstCallAtAWidthLeavesTheScaleThatFitsIt) {
    const struct {
        int32_t width;
        int increases;
    } cases[] = {{100, 0},   {127, 0},   {128, 1},   {256, 101},  {320, 151},
                 {512, 302}, {640, 402}, {800, 528}, {1024, 704}, {1920, 1406}};
    for (const auto& c : cases) {
        state_ = Start;
        ScopeProbe probe(c.width);
        DrawGradientScope(state_, probe.AsFrame());
        EXPECT_EQ(state_.Scale, ScaleAfter(c.increases)) << "width " << c.width;
        // The last column holds the largest blue, 2 * width before division, so if it fits, the
        // columns before it fit too.
        EXPECT_LE(Divide(2 * c.width, state_.Scale), 255.0) << "width " << c.width;
    }
}

TEST_F(GradientScopeTest, LaterCallsStretchTheGradientOverTheWidth) {
    ScopeProbe first(512);
    DrawGradientScope(state_, first.AsFrame());
    const double scale = state_.Scale;

    ScopeProbe second(512);
    DrawGradientScope(state_, second.AsFrame());
    // The settled divisor already fits the last column, so a second walk has no reason to raise
    // it.
    EXPECT_EQ(state_.Scale, scale);
    // Blue is 2 * 256 / 4.02, about 127.4, hence 0x7F; the arm's 47.4 gives 0x2F.
    EXPECT_EQ(second.UpperCentre(256), 0x00FFFF7Fu);
    EXPECT_EQ(second.UpperArm(256), 0x00FFFF2Fu);
    EXPECT_EQ(second.UpperCentre(512), 0x00FFFFFFu);
    EXPECT_EQ(second.LowerCentre(512), 0x00FFB9F2u);
    // Red at column 512 is 12 * 512 / 4.02; the state keeps it unclamped.
    EXPECT_NEAR(state_.Red, 1528.36, 0.01);
    EXPECT_NEAR(state_.Blue, 254.73, 0.01);
}

// From the third call on the colours are reused; they must be what the columns compute, and
// another state at the same width but another Scale must not get them.
TEST_F(GradientScopeTest, RepeatedCallsDrawTheSameStretchedGradient) {
    ScopeProbe first(700);
    ScopeProbe second(700);
    ScopeProbe third(700);
    DrawGradientScope(state_, first.AsFrame());
    DrawGradientScope(state_, second.AsFrame());
    // Taken before the third draw, so that reusing colours must also leave the channels as a full
    // walk would.
    const GradientState after_second = state_;
    DrawGradientScope(state_, third.AsFrame());
    EXPECT_EQ(third.Pixels, second.Pixels);
    EXPECT_EQ(state_, after_second);

    // Drawn after the third call, when colours for width 700 under the settled Scale may be at
    // hand. This state starts at Scale 1.0, so blue in column 128 is 256 and shows as 0xFF; under
    // the settled divisor of about 5.5 it would be near 47.
    GradientState other = Start;
    ScopeProbe fresh(700);
    DrawGradientScope(other, fresh.AsFrame());
    EXPECT_EQ(fresh.Pixels, first.Pixels);
    EXPECT_EQ(fresh.UpperCentre(128), 0x00FFFFFFu);
}

TEST_F(GradientScopeTest, ScaleFollowsTheWidthButNotTheHeight) {
    ScopeProbe narrow(512);
    DrawGradientScope(state_, narrow.AsFrame());
    ScopeProbe wide(640);
    DrawGradientScope(state_, wide.AsFrame());
    // The same count of steps as a first call at 640 gives, although this state has already drawn
    // at 512.
    EXPECT_EQ(state_.Scale, ScaleAfter(402));
    EXPECT_EQ(state_.LastWidth, 640);

    Canvas taller(640, 700, 642);
    DrawGradientScope(state_, taller.AsFrame());
    EXPECT_EQ(state_.Scale, ScaleAfter(402));
}

TEST_F(GradientScopeTest, NoColumnsDrawsNothingAndKeepsTheStartingScale) {
    Canvas canvas(4, 9, 6);
    DrawGradientScope(state_, Frame{canvas.Pixels.data(), 0, 9, 6, &canvas.Record});
    EXPECT_EQ(canvas.CountWritten(), 0u);
    EXPECT_EQ(state_.LastWidth, 0);
    EXPECT_EQ(state_.Scale, 1.0);
}

// A freshly loaded module has Scale 0.0; the first call must set 1.0 before it divides.
TEST_F(GradientScopeTest, ZeroedStateStartsFromScaleOne) {
    // Dividing by the zeroed Scale would give infinities. At width 64 blue reaches 128 at most, so
    // the divisor has no cause to grow and must still be exactly 1.0 at the end.
    GradientState zeroed{};
    ScopeProbe probe(64);
    DrawGradientScope(zeroed, probe.AsFrame());
    EXPECT_EQ(zeroed.Scale, 1.0);
    EXPECT_EQ(probe.UpperCentre(1), 0x000C0602u);
}

} // namespace
} // namespace lumora::test
