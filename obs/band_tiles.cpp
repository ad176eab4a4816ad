/*
 * Divides the rows that marks can reach into a grid of tiles and works out, frame by frame, which
 * of them need the trail, an upload or a draw. Reset lays out the grid. Each frame then has to ask
 * Prepares before Drawn, because Drawn advances the ages that Prepares reads.
 */
#include "band_tiles.h"

#include <algorithm>

#include "frame/frame_buffer.h"

namespace lumora::obs {

namespace {

// Frames a tile the marks no longer reach holds something under the trail (keep: forever).
constexpr int32_t Forever = 1 << 30;
int32_t HeldFrames(host::Trail trail) {
    switch (trail) {
    case host::Trail::Clear:
        return 1;
    case host::Trail::Fade:
        return BandTiles::FadeFrames;
    case host::Trail::Keep:
        break;
    }
    return Forever;
}

} // namespace

void BandTiles::Reset(int32_t width, int32_t height) {
    height_ = height;
    pitch_ = host::BufferPitch(width);
    band_ = MarkRows(height);
    across_ = (pitch_ + tile_columns_ - 1) / tile_columns_;
    // Rounded up: a band of 70 rows gives three rows of tiles, 32, 32 and 6 high.
    const int32_t down = (band_.count + TileRows - 1) / TileRows;
    tiles_.assign(static_cast<size_t>(across_ * down), Tile{});
    for (int32_t i = 0; i < Count(); ++i) {
        Tile& tile = tiles_[static_cast<size_t>(i)];
        const int32_t first_row = band_.first + (i / across_) * TileRows;
        tile.area.rows = {first_row, std::min(TileRows, band_.first + band_.count - first_row)};
        tile.area.first_column = (i % across_) * tile_columns_;
        tile.area.columns = std::min(tile_columns_, pitch_ - tile.area.first_column);
        // Columns beyond the picture's width get no texture: a tile starting at column 2048 of a
        // picture 2040 wide clamps -8 to 0 and is not shown.
        tile.area.picture_columns =
            std::clamp(width - tile.area.first_column, 0, tile.area.columns);
        tile.since = Forever;
    }
}

// Age 0 gives a fade its full run whatever the old trail left behind, and ever keeps the tile
// shown under keep.
void BandTiles::Retrail() {
    for (Tile& tile : tiles_) {
        tile.since = 0;
        tile.ever = true;
        tile.fresh = true;
    }
}

bool BandTiles::Prepares(int32_t i, host::Trail trail) const {
    return trail != host::Trail::Keep && tiles_[static_cast<size_t>(i)].since < HeldFrames(trail);
}

void BandTiles::Reach(int32_t row, int32_t column) {
    const int32_t down = row - band_.first;
    if (down >= 0 && down < band_.count && column >= 0 && column < pitch_) {
        tiles_[static_cast<size_t>((down / TileRows) * across_ + column / tile_columns_)].reached =
            true;
    }
}

void BandTiles::Drawn(const HostSampleRecord& record, host::Trail trail) {
    for (Tile& tile : tiles_) {
        tile.reached = false;
    }
    // Column x's marks: centred on its row, reaching x - 1 and x + 1 in that row and the rows
    // either side in column x.
    for (int32_t x = 1; x <= pitch_ - 2; ++x) {
        // Samples repeat every 256 columns: column 300 reads sample 44.
        for (const int32_t row : {LumoraUpperTraceRow(height_, record.Samples[0][x % 256]),
                                  LumoraLowerTraceRow(height_, record.Samples[1][x % 256])}) {
            Reach(row, x - 1);
            Reach(row, x + 1);
            Reach(row - 1, x);
            Reach(row, x);
            Reach(row + 1, x);
        }
    }
    const int32_t held = HeldFrames(trail);
    for (Tile& tile : tiles_) {
        // Uses the age from before this frame, as Prepares did, so it has to precede the update of
        // since.
        const bool prepared = trail != host::Trail::Keep && tile.since < held;
        tile.since = tile.reached ? 0 : std::min(tile.since + 1, Forever);
        tile.ever = tile.ever || tile.reached;
        // Under fade, a tile last reached in frame 0 is prepared in frames 1 to 20; in frame 20
        // since becomes 20 and it stops showing.
        tile.shows = tile.area.picture_columns > 0 &&
                     (trail == host::Trail::Keep ? tile.ever : tile.since < held);
        // A hidden tile keeps fresh set, so its outdated texture is uploaded when it next shows.
        tile.uploads = tile.shows && (tile.fresh || tile.reached || prepared);
    }
}

} // namespace lumora::obs
