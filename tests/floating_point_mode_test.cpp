// The picture must not depend on the floating-point mode the host leaves on its thread.
#include <gtest/gtest.h>

#include "host_mode.h"
#include "show_fixture.h"

namespace lumora::test {
namespace {

#if LUMORA_HOST_MODE_CAN_CHANGE
using FloatingPointModeTest = ShowTest;

TEST_F(FloatingPointModeTest, HostModeNeitherChangesThePictureNorIsLost) {
    // The gradient's divisions and the hue cycle's sums round differently at 53 bits and toward
    // zero.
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
                EXPECT_TRUE(SameControls(ReadFloatingPointMode(), LoweredHostMode));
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
#endif

} // namespace
} // namespace lumora::test
