/*
 * Follows the palette programme through its loop of 200 frames: one layout, a blank frame 100, a
 * second layout, then a blank frame 200 that refreshes the palette and returns the counter to 0.
 * The tests toggle into it from the cycling programme at different frames, because both share one
 * frame counter. The fixture seeds the random source, so refreshed palettes repeat from run to
 * run.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "pack_colour.h"
#include "show_fixture.h"

namespace lumora::test {
namespace {

struct Marks {
    LumoraPixel upper_centre, upper_arm, lower_centre, lower_arm;
};

// Entries 0 to 2 colour the upper trace and 3 to 5 the lower. Arms subtract 80 before clamping, so
// 0, 80, 250 becomes 0, 0, 170, or 0x0000AA.
constexpr Marks FirstLayout{0x00FFFFC8, 0x00FFFF78, 0x000050FA, 0x000000AA};
// The same entries regrouped: 200, 250, 0 above and 400, 400, 80 below.
constexpr Marks SecondLayout{0x00C8FA00, 0x0078AA00, 0x00FFFF50, 0x00FFFF00};

class PaletteProgrammeTest : public ShowTest {
  protected:
    // Draws one frame into a fresh probe and answers its marks, or nothing written.
    bool DrawProbe(Marks& marks) {
        // A fresh probe each time, so the count of written pixels speaks for this frame alone.
        ScopeProbe probe(1);
        Draw(probe);
        marks = {probe.UpperCentre(1), probe.UpperArm(1), probe.LowerCentre(1), probe.LowerArm(1)};
        return probe.CountWritten() != 0;
    }
};

bool operator==(const Marks& a, const Marks& b) {
    return a.upper_centre == b.upper_centre && a.upper_arm == b.upper_arm &&
           a.lower_centre == b.lower_centre && a.lower_arm == b.lower_arm;
}

TEST_F(PaletteProgrammeTest, RunsItsTwoHundredFrameLoop) {
    Toggle();
    for (int n = 1; n <= 200; ++n) {
        Marks marks{};
        const bool drew = DrawProbe(marks);
        if (n == 100 || n == 200) {
            EXPECT_FALSE(drew) << "frame " << n;
        } else {
            ASSERT_TRUE(drew) << "frame " << n;
            EXPECT_TRUE(marks == (n < 100 ? FirstLayout : SecondLayout)) << "frame " << n;
        }
        EXPECT_EQ(Show().FrameCounter, n == 200 ? 0 : n);
    }
    const int32_t* palette = Show().Palette;
    EXPECT_FALSE(std::equal(palette, palette + 6, DefaultPalette));
}

TEST_F(PaletteProgrammeTest, RefreshDrawsEachEntryFromZeroTo399) {
    Toggle();
    // Both start outside 0..399, so the first entry read replaces them.
    int32_t lowest = 400;
    int32_t highest = -1;
    for (int loop = 0; loop < 600; ++loop) {
        Skip(200);
        ASSERT_EQ(Show().FrameCounter, 0);
        for (int32_t entry : Show().Palette) {
            lowest = std::min(lowest, entry);
            highest = std::max(highest, entry);
        }
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 399);
}

// Each loop shows the palette of the refresh that ended the loop before.
TEST_F(PaletteProgrammeTest, NextLoopShowsTheRefreshedPalette) {
    Toggle();
    Skip(200);
    // Points into the live state, not at a copy. It stays right here because the next draw is
    // frame 1, which does not refresh.
    const int32_t* p = Show().Palette;
    ScopeProbe probe(1);
    Draw(probe);
    EXPECT_EQ(probe.UpperCentre(1),
              PackColour(std::min(p[0], 255), std::min(p[1], 255), std::min(p[2], 255)));
    EXPECT_EQ(probe.LowerArm(1), PackColour(p[3] - 80, p[4] - 80, p[5] - 80));
}

TEST_F(PaletteProgrammeTest, JoiningLateRefreshesBeforeShowingThePalette) {
    // Toggling keeps the counter, so the palette programme meets a count already past the end of
    // its loop.
    Skip(500);
    Toggle();
    Marks marks{};
    EXPECT_FALSE(DrawProbe(marks)); // the refresh, drawn as nothing
    EXPECT_EQ(Show().FrameCounter, 0);
    EXPECT_FALSE(std::equal(Show().Palette, Show().Palette + 6, DefaultPalette));
}

TEST_F(PaletteProgrammeTest, JoiningEarlyContinuesAtTheNextFrameWithoutItsReset) {
    Skip(50); // cycling frame 50: the gradient left its channels at the last column
    // Skipped frames have no columns, so frame 51 is drawn for real to make the gradient work on
    // its channels.
    ScopeProbe gradient(3);
    Draw(gradient);
    const ShowState before = Show();
    Toggle();
    Marks marks{};
    ASSERT_TRUE(DrawProbe(marks));
    EXPECT_TRUE(marks == FirstLayout);
    EXPECT_EQ(Show().FrameCounter, 52);
    EXPECT_EQ(Show().Red, before.Red); // no ResetHueCycle on frame 52
}

TEST_F(PaletteProgrammeTest, TwoTogglesBetweenFramesChangeNothing) {
    Skip(30);
    // A copy, since Show answers a reference to the state that the toggles act on.
    const ShowState before = Show();
    Toggle();
    Toggle();
    EXPECT_EQ(Show(), before);
    EXPECT_TRUE(plugin_->IdleHookA());
    EXPECT_TRUE(plugin_->IdleHookB());
    EXPECT_TRUE(plugin_->IdleHookC());
    EXPECT_TRUE(plugin_->IdleHookD());
    EXPECT_EQ(Show(), before);
}

} // namespace
} // namespace lumora::test
