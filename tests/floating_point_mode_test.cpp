// The picture must not depend on the floating-point mode the host leaves on its thread.
#include <gtest/gtest.h>

#include "show_fixture.h"

namespace lumora::test {
namespace {

using FloatingPointModeTest = ShowTest;

constexpr FloatingPointMode LoweredHostMode{0x027F, 0x7F80}; // 53-bit x87, SSE toward zero

TEST_F(FloatingPointModeTest, HostModeNeitherChangesThePictureNorIsLost) {
    // The gradient's divisions and the hue cycle's sums round differently at 53 bits.
    auto run = [this](bool lowered) {
        Reset();
        std::vector<LumoraPixel> frames;
        ScopeProbe probe(640);
        for (int n = 1; n <= 400; ++n) {
            if (lowered) {
                WriteFloatingPointMode(LoweredHostMode);
            }
            Draw(probe);
            if (lowered) {
                const FloatingPointMode after = ReadFloatingPointMode();
                EXPECT_EQ(after.X87Control & ~0x40, LoweredHostMode.X87Control & ~0x40);
                EXPECT_EQ(after.SseControl & 0xFFC0u, LoweredHostMode.SseControl);
            }
            if (n == 3 || n == 199 || n == 399) {
                frames.insert(frames.end(), probe.Pixels.begin(), probe.Pixels.end());
            }
        }
        return frames;
    };
    const std::vector<LumoraPixel> show_mode = run(false);
    const std::vector<LumoraPixel> host_mode = run(true);
    EXPECT_TRUE(show_mode == host_mode);
}

} // namespace
} // namespace lumora::test
