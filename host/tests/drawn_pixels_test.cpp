// Finding what a frame drew on black, across the scan's chunks, the tail past the last one and
// the rows, and erasing it again; the trail of a run of frames, handed on between two buffers
// or in place, by the marks a frame's record places and by the scan where no record is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/pixel_place.h"
#include "frame/drawn_pixels.h"
#include "frame/frame_marks.h"
#include "frame/trail.h"

namespace lumora::host {
namespace {

TEST(DrawnPixelsTest, FindsEveryDrawnPixelAndErasesThem) {
    constexpr size_t Pitch = 200; // three chunks of 64 and a tail of 8 in each row
    std::vector<LumoraPixel> buffer(Pitch * 2, 0);
    const std::vector<uint32_t> drawn = {PixelPlace(0, 0),   PixelPlace(0, 63),  PixelPlace(0, 64),
                                         PixelPlace(0, 130), PixelPlace(0, 199), PixelPlace(1, 0),
                                         PixelPlace(1, 192), PixelPlace(1, 199)};
    for (const uint32_t place : drawn) {
        // any non-black bit counts
        buffer[PlaceIndex(place, Pitch)] = PlaceColumn(place) == 130 ? 0x01000000U : 0x00000001U;
    }
    std::vector<uint32_t> found;
    FindDrawnPixels(buffer, Pitch, found);
    EXPECT_EQ(found, drawn);
    EraseDrawnPixels(buffer, Pitch, found);
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(buffer.size(), 0));
    found.clear();
    FindDrawnPixels(buffer, Pitch, found);
    EXPECT_TRUE(found.empty());
}

constexpr int32_t Width = 8; // rows of 10 pixels
constexpr int32_t Height = 10;
constexpr size_t Pixels = static_cast<size_t>(BufferPitch(Width)) * Height;

// A frame's marks: every column's traces on rows 3 and 6, but for column 5's upper one on row 2.
FrameMarks Marks(int32_t k) {
    FrameMarks marks{{}, Width, Height};
    for (int x = 0; x < 256; ++x) {
        marks.record.Samples[0][x] = static_cast<uint8_t>(x == 5 ? 3 : 2 - k % 2);
        marks.record.Samples[1][x] = 1;
    }
    return marks;
}

// Draws some of the frame's marks as a module would: the centre of every cross.
void DrawCentres(const FrameMarks& marks, std::vector<LumoraPixel>& buffer) {
    for (int32_t x = 1; x <= Width; ++x) {
        for (const int32_t row : {LumoraUpperTraceRow(Height, marks.record.Samples[0][x]),
                                  LumoraLowerTraceRow(Height, marks.record.Samples[1][x])}) {
            buffer[static_cast<size_t>(row) * BufferPitch(Width) + static_cast<size_t>(x)] =
                0x00FFFFFFU;
        }
    }
}

std::vector<uint32_t> Sorted(std::span<const uint32_t> places) {
    std::vector<uint32_t> sorted(places.begin(), places.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// Two buffers going round as a render hands them on: each frame's changes are what the frame
// before drew and what this one drew (its marks when it tells them, else what the scan finds),
// and a Clear buffer comes back black.
TEST(FrameTrailTest, HandedOnClearTellsTheChangesAndReturnsBuffersBlack) {
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "marks told" : "scanned");
        FrameTrail trail(Trail::Clear);
        std::vector<LumoraPixel> buffers[2] = {std::vector<LumoraPixel>(Pixels, 0),
                                               std::vector<LumoraPixel>(Pixels, 0)};
        std::vector<uint32_t> before;
        for (int32_t k = 0; k < 4; ++k) {
            std::vector<LumoraPixel>& buffer = buffers[k % 2];
            trail.Prepare(k == 0 ? std::span<const LumoraPixel>() : buffers[(k + 1) % 2], buffer);
            EXPECT_EQ(buffer, std::vector<LumoraPixel>(Pixels, 0)) << "frame " << k;
            const FrameMarks marks = Marks(k);
            DrawCentres(marks, buffer);
            std::vector<uint32_t> now;
            if (told) {
                AppendMarkPlaces(marks, now);
            } else {
                FindDrawnPixels(buffer, BufferPitch(Width), now);
            }
            EXPECT_EQ(trail.FindChanges(buffer, Width, told ? &marks : nullptr), k > 0);
            if (k > 0) {
                EXPECT_EQ(Sorted(trail.Before()), Sorted(before)) << "frame " << k;
            }
            EXPECT_EQ(Sorted(trail.Now()), Sorted(now)) << "frame " << k;
            before = now;
            trail.Return(buffer, told ? &marks : nullptr);
        }
        EXPECT_EQ(buffers[0], std::vector<LumoraPixel>(Pixels, 0));
        EXPECT_EQ(buffers[1], std::vector<LumoraPixel>(Pixels, 0));
    }
}

// In place, a Clear buffer is made black by rewriting the last frame's marks alone (a pixel off
// them stays: the module never writes one), whole when the frame before was drawn over anything
// but black, and not at all when it is black already.
TEST(FrameTrailTest, InPlaceClearErasesTheMarksOfTheFrameBefore) {
    constexpr LumoraPixel Off = 0x00123456U;
    constexpr size_t OffMarks = 0; // row 0, column 0: on no mark of Marks()
    FrameTrail trail(Trail::Clear);
    std::vector<LumoraPixel> buffer(Pixels, 0);
    const FrameMarks marks = Marks(0);
    DrawCentres(marks, buffer);
    trail.Drawn(&marks);
    buffer[OffMarks] = Off;
    trail.Prepare(buffer);
    std::vector<LumoraPixel> expected(Pixels, 0);
    expected[OffMarks] = Off;
    EXPECT_EQ(buffer, expected);

    trail.Prepare(buffer); // black already: nothing to do
    EXPECT_EQ(buffer, expected);

    trail.Drawn(nullptr); // drawn by something else: the whole buffer
    trail.Prepare(buffer);
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(Pixels, 0));

    // Kept frames pile up, so going back to clear clears the whole buffer.
    DrawCentres(marks, buffer);
    trail.Drawn(&marks);
    trail.Set(Trail::Keep);
    trail.Prepare(buffer);
    DrawCentres(Marks(1), buffer);
    const FrameMarks other = Marks(1);
    trail.Drawn(&other);
    trail.Set(Trail::Clear);
    trail.Prepare(buffer);
    EXPECT_EQ(buffer, std::vector<LumoraPixel>(Pixels, 0));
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
        FrameTrail trail(c.trail);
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
