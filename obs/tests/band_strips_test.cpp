// Preparing and uploading only the strips a frame changes gives the pictures of preparing and
// uploading the whole picture: for each trail and background, frames of marks drawn from random
// records (loud, quiet, silent, a trail changed midway) as plugin.h says a module may draw them,
// and a copy that receives only the changed strips stays equal to the picture.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "band_strips.h"
#include "frame/frame_buffer.h"
#include "frame/trail.h"

namespace lumora::obs {
namespace {

using host::Trail;

// Marks at every pixel plugin.h allows for the record, in a colour of the frame.
void DrawMarks(std::vector<LumoraPixel>& buffer, int32_t width, int32_t height,
               const HostSampleRecord& record, LumoraPixel colour) {
    const int32_t pitch = host::BufferPitch(width);
    for (int32_t x = 1; x <= width; ++x) {
        for (const int32_t row : {LumoraUpperTraceRow(height, record.Samples[0][x % 256]),
                                  LumoraLowerTraceRow(height, record.Samples[1][x % 256])}) {
            for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                buffer[static_cast<size_t>((row + dy) * pitch + x + dx)] = colour;
            }
        }
    }
}

TEST(BandStripsTest, ChangedStripsCarryEveryChange) {
    struct Case {
        const char* what;
        Trail first;
        Trail then; // from frame 40 on
        LumoraPixel empty;
        int32_t height;
    };
    const Case cases[] = {
        {"clear", Trail::Clear, Trail::Clear, 0, 720},
        {"fade", Trail::Fade, Trail::Fade, 0, 1080},
        {"fade over transparency", Trail::Fade, Trail::Fade, host::EmptyPixel, 1080},
        {"keep", Trail::Keep, Trail::Keep, 0, 600},
        {"keep, then clear", Trail::Keep, Trail::Clear, 0, 1080},
        {"keep, then fade, transparent", Trail::Keep, Trail::Fade, host::EmptyPixel, 1080},
        {"fade, then keep", Trail::Fade, Trail::Keep, 0, 300},
        {"clear, a picture smaller than the band", Trail::Clear, Trail::Clear, 0, 200},
    };
    constexpr int32_t Width = 300;
    const int32_t pitch = host::BufferPitch(Width);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        const size_t pixels = static_cast<size_t>(pitch) * static_cast<size_t>(c.height);
        std::vector<LumoraPixel> whole(pixels, c.empty);    // prepared whole every frame
        std::vector<LumoraPixel> strips(pixels, c.empty);   // prepared strip by strip
        std::vector<LumoraPixel> uploaded(pixels, c.empty); // what the textures hold
        BandStrips band;
        band.Reset(c.height);
        const RowSpan rows = MarkRows(c.height);
        Trail trail = c.first;
        for (int frame = 0; frame < 80; ++frame) {
            if (frame == 40 && c.then != trail) {
                trail = c.then;
                band.Reset(c.height);
            }
            host::ApplyTrail(trail, std::span(whole), c.empty);
            for (int32_t i = 0; i < band.Count(); ++i) {
                if (band.Holds(i, trail)) {
                    const RowSpan strip = band.Rows(i);
                    host::ApplyTrail(
                        trail,
                        std::span(strips).subspan(static_cast<size_t>(strip.first) * pitch,
                                                  static_cast<size_t>(strip.count) * pitch),
                        c.empty);
                }
            }
            // Loud, then quiet, then silent stretches: marks move over the band and leave it.
            HostSampleRecord record{};
            const int spread = frame % 30 < 10 ? 255 : frame % 30 < 20 ? 20 : 0;
            for (int i = 0; i < 512; ++i) {
                record.Samples[0][i] = static_cast<uint8_t>(random() % (spread + 1));
                record.Samples[1][i] = static_cast<uint8_t>(random() % (spread + 1));
            }
            const LumoraPixel colour = 0x00FFFFFFU - static_cast<LumoraPixel>(frame) * 0x010203U;
            DrawMarks(whole, Width, c.height, record, colour);
            DrawMarks(strips, Width, c.height, record, colour);
            band.Drawn(record, trail);
            for (int32_t i = 0; i < band.Count(); ++i) {
                if (band.Changed(i)) {
                    const RowSpan strip = band.Rows(i);
                    const auto from = static_cast<ptrdiff_t>(strip.first) * pitch;
                    std::copy(strips.begin() + from,
                              strips.begin() + from + static_cast<ptrdiff_t>(strip.count) * pitch,
                              uploaded.begin() + from);
                }
            }
            ASSERT_EQ(strips, whole) << "frame " << frame;
            ASSERT_EQ(uploaded, whole) << "frame " << frame;
            // Nothing is ever drawn outside the band.
            for (int32_t y = 0; y < c.height; ++y) {
                if (y < rows.first || y >= rows.first + rows.count) {
                    for (int32_t x = 0; x < pitch; ++x) {
                        ASSERT_EQ(whole[static_cast<size_t>(y * pitch + x)], c.empty);
                    }
                }
            }
        }
    }
}

// Fade empties any pixel within FadeFrames frames, over black and over transparency.
TEST(BandStripsTest, FadeEmptiesAnyPixelWithinFadeFrames) {
    for (const LumoraPixel empty : {LumoraPixel{0}, host::EmptyPixel}) {
        std::vector<LumoraPixel> pixel{0x00FFFFFFU};
        for (int frame = 0; frame < BandStrips::FadeFrames; ++frame) {
            host::ApplyTrail(Trail::Fade, std::span(pixel), empty);
        }
        EXPECT_EQ(pixel[0], empty);
    }
}

} // namespace
} // namespace lumora::obs
