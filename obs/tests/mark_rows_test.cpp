// The rows a frame may write lie within MarkRows: every row of every mark the module can draw,
// for every sample byte, at heights below, around and above the band's 513 rows; above them the
// band is no larger than the marks need.
#include <gtest/gtest.h>

#include <algorithm>

#include "lumora/plugin.h"
#include "mark_rows.h"

namespace lumora::obs {
namespace {

TEST(MarkRowsTest, HoldsEveryRowAMarkCanReachAndNoMore) {
    const int32_t heights[] = {3, 4, 5, 10, 100, 511, 512, 513, 514, 515, 516, 720, 1080, 8192};
    for (const int32_t height : heights) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        const RowSpan rows = MarkRows(height);
        int32_t lowest = height;
        int32_t highest = -1;
        for (int sample = 0; sample < 256; ++sample) {
            const auto byte = static_cast<uint8_t>(sample);
            for (const int32_t row :
                 {LumoraUpperTraceRow(height, byte), LumoraLowerTraceRow(height, byte)}) {
                lowest = std::min(lowest, row - 1);
                highest = std::max(highest, row + 1);
            }
        }
        EXPECT_GE(rows.first, 0);
        EXPECT_LE(rows.first, lowest);
        EXPECT_GE(rows.first + rows.count - 1, highest);
        EXPECT_LE(rows.first + rows.count, height);
        // A picture with room for every mark (no mark put back on the middle row at the edges)
        // uploads the 513 rows the marks reach and no more.
        if (height >= 516) {
            EXPECT_EQ(rows.first, lowest);
            EXPECT_EQ(rows.first + rows.count - 1, highest);
            EXPECT_EQ(rows.count, 513);
        }
    }
}

} // namespace
} // namespace lumora::obs
