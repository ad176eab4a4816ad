// The BT.601 conversion: the primaries, black, white and grey land on their limited-range values,
// and a block's chroma is that of its four pixels' mean.
#include <gtest/gtest.h>

#include "output/yuv420.h"

namespace lumora::host {
namespace {

struct Expected {
    LumoraPixel a, b, c, d;
    uint8_t y0, u, v;
};

TEST(Yuv420Test, ConvertsBlocksToLimitedRangeBt601) {
    const Expected cases[] = {
        {0x000000, 0x000000, 0x000000, 0x000000, 16, 128, 128},
        {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 235, 128, 128},
        {0x808080, 0x808080, 0x808080, 0x808080, 126, 128, 128},
        {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 81, 90, 240},
        {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 145, 54, 34},
        {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 41, 240, 110},
        // One red pixel among black: a quarter of red's colour, rounded.
        {0xFF0000, 0x000000, 0x000000, 0x000000, 81, 119, 156},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << e.a);
        uint8_t top[2] = {};
        uint8_t bottom[2] = {};
        uint8_t u = 0;
        uint8_t v = 0;
        ConvertBlock(e.a, e.b, e.c, e.d, top, bottom, &u, &v);
        EXPECT_EQ(top[0], e.y0);
        EXPECT_EQ(u, e.u);
        EXPECT_EQ(v, e.v);
    }
}

} // namespace
} // namespace lumora::host
