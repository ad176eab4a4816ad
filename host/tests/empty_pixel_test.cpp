// The buffer of a picture laid over a background: EmptyPixel where nothing is drawn, so that the
// pixels the plug-in drew black are found as drawn, and the trail keeps and fades the marks
// without touching the empty pixels.
#include <gtest/gtest.h>

#include <vector>

#include "frame/drawn_pixels.h"
#include "frame/trail.h"

namespace lumora::host {
namespace {

TEST(EmptyPixelTest, BlackMarksAreFoundAndErasedToEmpty) {
    constexpr size_t Pitch = 200; // three chunks of 64 and a tail of 8
    std::vector<LumoraPixel> buffer(Pitch, EmptyPixel);
    const std::vector<uint32_t> drawn = {0, 63, 64, 130, 191, 192, 199}; // row 0: the columns
    for (const uint32_t i : drawn) {
        buffer[i] = i == 130 ? 0x00FFFFFFU : 0; // black is drawn too
    }
    std::vector<uint32_t> found;
    FindDrawnPixels(buffer, Pitch, found, EmptyPixel);
    EXPECT_EQ(found, drawn);
    EraseDrawnPixels(buffer, Pitch, found, EmptyPixel);
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(Pitch, EmptyPixel));
}

TEST(EmptyPixelTest, TheTrailKeepsEmptyPixelsEmptyAndFadesMarksTowardsThem) {
    std::vector<LumoraPixel> buffer = {EmptyPixel, 0x00FFFFFFU, 0x00000000U, 0x00804020U};
    ApplyTrail(Trail::Keep, buffer, EmptyPixel);
    EXPECT_EQ(buffer[0], EmptyPixel);
    ApplyTrail(Trail::Fade, buffer, EmptyPixel);
    // The opacity steps as the colours do (255 to 190); the top byte is how clear it is.
    EXPECT_EQ(buffer,
              (std::vector<LumoraPixel>{EmptyPixel, 0x41BEBEBEU, 0x41000000U, 0x41603018U}));
    for (int frame = 0; frame < 40; ++frame) {
        ApplyTrail(Trail::Fade, buffer, EmptyPixel);
    }
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(4, EmptyPixel));
    ApplyTrail(Trail::Clear, buffer, EmptyPixel);
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(4, EmptyPixel));
    // Over black the fade is as it always was.
    std::vector<LumoraPixel> black = {0x00FFFFFFU};
    ApplyTrail(Trail::Fade, black);
    EXPECT_EQ(black[0], 0x00BEBEBEU);
}

} // namespace
} // namespace lumora::host
