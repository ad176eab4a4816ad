// Finding what a frame drew on black, across the scan's chunks and the tail past the last one,
// and erasing it again; the trail of a run of frames, handed on between two buffers.
#include <gtest/gtest.h>

#include <vector>

#include "frame/drawn_pixels.h"
#include "frame/trail.h"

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

// Two buffers going round as a render hands them on: each frame's changes are what the frame
// before drew and what this one drew, and a Clear buffer comes back black.
TEST(FrameTrailTest, HandedOnClearTellsTheChangesAndReturnsBuffersBlack) {
    FrameTrail trail(Trail::Clear, true);
    std::vector<LumoraPixel> buffers[2] = {std::vector<LumoraPixel>(100, 0),
                                           std::vector<LumoraPixel>(100, 0)};
    const std::vector<std::vector<uint32_t>> frames = {{3, 70}, {4}, {}, {99}};
    std::vector<uint32_t> before;
    for (size_t k = 0; k < frames.size(); ++k) {
        std::vector<LumoraPixel>& buffer = buffers[k % 2];
        trail.Prepare(k == 0 ? std::span<const LumoraPixel>() : buffers[(k + 1) % 2], buffer);
        EXPECT_EQ(buffer, std::vector<LumoraPixel>(100, 0)) << "frame " << k;
        for (const uint32_t i : frames[k]) {
            buffer[i] = 0x00FFFFFFU;
        }
        EXPECT_EQ(trail.FindChanges(buffer), k > 0) << "frame " << k;
        if (k > 0) {
            EXPECT_EQ(std::vector<uint32_t>(trail.Before().begin(), trail.Before().end()), before);
        }
        EXPECT_EQ(std::vector<uint32_t>(trail.Now().begin(), trail.Now().end()), frames[k]);
        before = frames[k];
        trail.Return(buffer);
    }
}

// Keep and fade start each buffer from the frame before's, handed on or in place.
TEST(FrameTrailTest, KeepAndFadeCarryTheFrameBefore) {
    const std::vector<LumoraPixel> previous = {0x00FFFFFFU, 0x00804020U, 0};
    const struct {
        Trail trail;
        std::vector<LumoraPixel> next;
    } cases[] = {
        {Trail::Keep, previous},
        {Trail::Fade, {0x00BEBEBEU, 0x00603018U, 0}},
    };
    for (const auto& c : cases) {
        const FrameTrail trail(c.trail, true);
        std::vector<LumoraPixel> next(3, 0x00123456U);
        trail.Prepare(previous, next);
        EXPECT_EQ(next, c.next) << TrailName(c.trail);
        std::vector<LumoraPixel> same = previous;
        trail.Prepare(same);
        EXPECT_EQ(same, c.next) << TrailName(c.trail);
    }
}

} // namespace
} // namespace lumora::host
