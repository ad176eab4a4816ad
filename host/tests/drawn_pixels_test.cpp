// Finding what a frame drew on black, across the scan's chunks and the tail past the last one,
// and erasing it again.
#include <gtest/gtest.h>

#include <vector>

#include "frame/drawn_pixels.h"

namespace lumora::host {
namespace {

TEST(DrawnPixelsTest, FindsEveryDrawnPixelAndErasesThem) {
    std::vector<LumoraPixel> buffer(200, 0); // three chunks of 64 and a tail of 8
    const std::vector<uint32_t> drawn = {0, 63, 64, 130, 191, 192, 199};
    for (const uint32_t i : drawn) {
        buffer[i] = i == 130 ? 0x01000000U : 0x00000001U; // any non-black bit counts
    }
    std::vector<uint32_t> found;
    FindDrawnPixels(buffer, found);
    EXPECT_EQ(found, drawn);
    EraseDrawnPixels(buffer, found);
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(200, 0));
    found.clear();
    FindDrawnPixels(buffer, found);
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace lumora::host
