// Frames whose marks would not all fit the lent buffer are counted but not drawn.
#include <gtest/gtest.h>

#include "show_fixture.h"

namespace lumora::test {
namespace {

struct Geometry {
    int32_t width, height, pitch;
    bool pixels, record;
    bool drawable;
};

constexpr Geometry Geometries[] = {
    {10, 3, 11, true, true, true},
    {10, 2, 11, true, true, false},
    {10, 5, 10, true, true, true},
    {10, 4, 10, true, true, false},
    {10, 9, 9, true, true, false},
    {10, -5, 12, true, true, false},
    {1, 3, 2, true, true, true},
    {1, 5, 1, true, true, true},
    {10, 9, 12, false, true, false},
    {10, 9, 12, true, false, false},
    {0, 9, 12, false, false, true},
    {-4, -4, -4, false, false, true},
    // Height x Pitch past 2^31 - 1: refused before any index is formed
    {10, 46341, 46341, true, true, false},
    {10, 1 << 20, 1 << 11, true, true, false},
};

TEST(FrameLimits, DecideWhichFramesAreDrawable) {
    for (const Geometry& g : Geometries) {
        LumoraPixel pixel = 0;
        HostSampleRecord record{};
        const Frame frame{g.pixels ? &pixel : nullptr, g.width, g.height, g.pitch,
                          g.record ? &record : nullptr};
        EXPECT_EQ(IsDrawable(frame), g.drawable)
            << g.width << "x" << g.height << " pitch " << g.pitch << " pixels " << g.pixels
            << " record " << g.record;
    }
}

using FrameLimitsShowTest = ShowTest;

// In every programme segment, an undrawable frame writes nothing and moves no colour state,
// yet it is counted.
TEST_F(FrameLimitsShowTest, UndrawableFramesAreCountedButWriteNothing) {
    Canvas small(10, 4, 10); // Pitch = Width needs five rows
    for (int n = 1; n <= 900; ++n) {
        const ShowState before = Show();
        small.Clear();
        Draw(small);
        ShowState expected = before;
        expected.FrameCounter = n == 900 ? 0 : n;
        if (n == 1 || n == 201 || n == 301 || n == 501 || n == 701) {
            continue; // the segment's reset runs as usual
        }
        EXPECT_EQ(Show(), expected) << "frame " << n;
        EXPECT_EQ(small.CountWritten(), 0u) << "frame " << n;
    }
    Toggle();
    Skip(199);
    plugin_->DrawFrame(nullptr, 10, 9, 12, nullptr); // the refresh still happens
    EXPECT_EQ(Show().FrameCounter, 0);
}

} // namespace
} // namespace lumora::test
