// Preparing, uploading and drawing only the tiles that can hold marks gives the pictures of doing
// so with the whole picture: for each trail and background, frames of marks drawn from random
// records (loud, quiet, silent, a trail changed midway) as plugin.h says a module may draw them;
// the textures, receiving only the tiles uploaded, hold the picture wherever a tile is drawn,
// and the tiles not drawn are empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "band_tiles.h"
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

TEST(BandTilesTest, TilesDrawnHoldThePictureAndTheRestIsEmpty) {
    struct Case {
        const char* what;
        Trail first;
        Trail then; // from frame 40 on
        LumoraPixel empty;
        int32_t height;
        int32_t tile_columns = 128; // two whole tiles across and a third of 46 columns
    };
    const Case cases[] = {
        {"clear", Trail::Clear, Trail::Clear, 0, 720},
        {"fade", Trail::Fade, Trail::Fade, 0, 1080},
        {"fade over transparency", Trail::Fade, Trail::Fade, host::EmptyPixel, 1080},
        {"keep", Trail::Keep, Trail::Keep, 0, 600},
        {"keep, then clear", Trail::Keep, Trail::Clear, 0, 1080},
        {"keep, then fade, transparent", Trail::Keep, Trail::Fade, host::EmptyPixel, 1080},
        {"fade, then keep", Trail::Fade, Trail::Keep, 0, 300},
        {"clear, then keep", Trail::Clear, Trail::Keep, 0, 720},
        {"clear, a picture smaller than the band", Trail::Clear, Trail::Clear, 0, 200},
        {"fade, a tile across", Trail::Fade, Trail::Fade, 0, 1080, BandTiles::TileColumns},
        {"a tile of the two columns beyond the picture", Trail::Clear, Trail::Clear, 0, 720, 150},
    };
    constexpr int32_t Width = 300;
    const int32_t pitch = host::BufferPitch(Width);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        const size_t pixels = static_cast<size_t>(pitch) * static_cast<size_t>(c.height);
        std::vector<LumoraPixel> whole(pixels, c.empty);    // prepared whole every frame
        std::vector<LumoraPixel> tiled(pixels, c.empty);    // prepared tile by tile
        std::vector<LumoraPixel> uploaded(pixels, c.empty); // what the textures hold
        BandTiles tiles(c.tile_columns);
        tiles.Reset(Width, c.height);
        const RowSpan rows = MarkRows(c.height);
        Trail trail = c.first;
        int uploads = 0;
        for (int frame = 0; frame < 80; ++frame) {
            if (frame == 40 && c.then != trail) {
                trail = c.then;
                tiles.Retrail();
            }
            host::ApplyTrail(trail, std::span(whole), c.empty);
            for (int32_t i = 0; i < tiles.Count(); ++i) {
                if (tiles.Prepares(i, trail)) {
                    const BandTiles::Area& area = tiles.At(i);
                    for (int32_t y = area.rows.first; y < area.rows.first + area.rows.count; ++y) {
                        host::ApplyTrail(trail,
                                         std::span(tiled).subspan(
                                             static_cast<size_t>(y * pitch + area.first_column),
                                             static_cast<size_t>(area.columns)),
                                         c.empty);
                    }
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
            DrawMarks(tiled, Width, c.height, record, colour);
            tiles.Drawn(record, trail);
            ASSERT_EQ(tiled, whole) << "frame " << frame;
            for (int32_t i = 0; i < tiles.Count(); ++i) {
                const BandTiles::Area& area = tiles.At(i);
                bool same = true;
                for (int32_t y = area.rows.first; y < area.rows.first + area.rows.count; ++y) {
                    for (int32_t x = area.first_column;
                         x < area.first_column + area.picture_columns; ++x) {
                        const auto at = static_cast<size_t>(y * pitch + x);
                        if (tiles.Uploads(i)) {
                            uploaded[at] = tiled[at];
                        }
                        same = same && (tiles.Shows(i) ? uploaded[at] : c.empty) == whole[at];
                    }
                }
                ASSERT_TRUE(same) << "frame " << frame << ", tile " << i
                                  << (tiles.Shows(i) ? " drawn" : " not drawn");
                if (tiles.Uploads(i)) {
                    tiles.Uploaded(i);
                    ++uploads;
                }
            }
            // Nothing is ever drawn outside the band.
            const auto band_first = static_cast<ptrdiff_t>(rows.first) * pitch;
            const auto band_end = static_cast<ptrdiff_t>(rows.first + rows.count) * pitch;
            ASSERT_TRUE(std::all_of(whole.begin(), whole.begin() + band_first,
                                    [&](LumoraPixel p) { return p == c.empty; }));
            ASSERT_TRUE(std::all_of(whole.begin() + band_end, whole.end(),
                                    [&](LumoraPixel p) { return p == c.empty; }));
        }
        // Silent stretches upload next to nothing: fewer tiles than all of them every frame.
        EXPECT_LT(uploads, 80 * tiles.Count());
    }
}

// Fade empties any pixel within FadeFrames frames, over black and over transparency.
TEST(BandTilesTest, FadeEmptiesAnyPixelWithinFadeFrames) {
    for (const LumoraPixel empty : {LumoraPixel{0}, host::EmptyPixel}) {
        std::vector<LumoraPixel> pixel{0x00FFFFFFU};
        for (int frame = 0; frame < BandTiles::FadeFrames; ++frame) {
            host::ApplyTrail(Trail::Fade, std::span(pixel), empty);
        }
        EXPECT_EQ(pixel[0], empty);
    }
}

} // namespace
} // namespace lumora::obs
