#include <vector>

#include <gtest/gtest.h>

#include "sheet/contact_sheet.h"

namespace lumora::host {
namespace {

constexpr int32_t Width = 700; // wider than a tile: the sheet shrinks it by 3
constexpr int32_t Height = 30;

// Offers `count` frames of one programme, each buffer marked with its frame number.
void OfferRun(ContactSheet& sheet, ProgrammeTimeline& timeline, int count, int64_t& index) {
    std::vector<LumoraPixel> buffer(static_cast<size_t>(Width + 2) * Height, 0);
    for (int i = 0; i < count; ++i, ++index) {
        const ProgrammeFrame drawn = timeline.Advance();
        buffer[static_cast<size_t>(Width + 2) * 10 + 4] = static_cast<LumoraPixel>(drawn.number);
        sheet.Offer(drawn, index, static_cast<double>(index) / 60.0, buffer.data(), Width + 2);
    }
}

TEST(ContactSheetTest, KeepsTheMiddleOfEachSegmentFirstShown) {
    ContactSheet sheet(Width, Height, "TEST");
    ProgrammeTimeline timeline;
    int64_t index = 0;
    OfferRun(sheet, timeline, 900 + 650, index); // a whole loop and most of the next
    timeline.Toggle();
    OfferRun(sheet, timeline, 300, index);
    // The palette joined at 651, refreshed, and then ran 1..199 and 1..99.
    const int expected[] = {100, 250, 400, 600, 800, 50, 150};
    const int64_t expected_index[] = {99, 249, 399, 599, 799, 1550 + 50, 1550 + 150};
    for (size_t s = 0; s < SheetSegments.size(); ++s) {
        const ContactSheet::Tile& tile = sheet.TileOf(s);
        ASSERT_TRUE(tile.have) << SheetSegments[s].name;
        EXPECT_EQ(tile.number, expected[s]) << SheetSegments[s].name;
        EXPECT_EQ(tile.index, expected_index[s]) << SheetSegments[s].name;
        // The shrunk picture keeps the one-pixel mark (column 4 -> tile column 1, row 10 -> 3).
        EXPECT_EQ(tile.pixels[3 * 234 + 1], static_cast<LumoraPixel>(expected[s]))
            << SheetSegments[s].name;
    }
}

TEST(ContactSheetTest, FallsBackToTheFirstFrameOfASegmentLeftEarly) {
    ContactSheet sheet(Width, Height, "TEST");
    ProgrammeTimeline timeline;
    int64_t index = 0;
    OfferRun(sheet, timeline, 240, index); // into the second segment, not to its middle
    EXPECT_EQ(sheet.TileOf(1).number, 201);
    EXPECT_FALSE(sheet.TileOf(2).have);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_FALSE(sheet.Compose(w, h).empty());
    EXPECT_GT(w, 5 * 234);
}

} // namespace
} // namespace lumora::host
