// The band of rows the marks reach (mark_rows.h), cut into tiles of TileRows rows by TileColumns
// columns, and which of them a frame changes. libobs uploads a texture only whole, so each tile
// is a texture of its own: a frame prepares, uploads and draws only the tiles that can hold
// marks. Which tiles a frame's marks reach follows from its sample record alone (plugin.h says
// which pixels a record's marks can write); the trail then decides how long a tile holds them:
// clear empties it at the next frame, fade within FadeFrames frames, keep never.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/trail.h"
#include "lumora/plugin.h"
#include "mark_rows.h"

namespace lumora::obs {

class BandTiles {
  public:
    static constexpr int32_t TileRows = 32;
    // As wide as a 1080p picture: an upload costs a fixed part (tens of microseconds with Mesa's
    // llvmpipe) besides its bytes, so narrower tiles cost more in uploads than they save in bytes.
    static constexpr int32_t TileColumns = 2048;
    // Frames of fade after which any pixel is empty again: 255 becomes 0 in 16 steps of 3/4.
    static constexpr int32_t FadeFrames = 20;

    struct Area {
        RowSpan rows;
        int32_t first_column = 0;
        int32_t columns = 0;         // the buffer's columns the trail prepares
        int32_t picture_columns = 0; // of those, the picture's: the texture's width (0: none)
    };

    explicit BandTiles(int32_t tile_columns = TileColumns) : tile_columns_(tile_columns) {}

    // A picture width by height, its buffer empty: no tile holds anything.
    void Reset(int32_t width, int32_t height);
    // The trail changed: what each tile holds is no longer known, so every tile is prepared,
    // uploaded and drawn until the trail shows it empty.
    void Retrail();

    int32_t Count() const { return static_cast<int32_t>(tiles_.size()); }
    const Area& At(int32_t i) const { return tiles_[static_cast<size_t>(i)].area; }

    // Before the frame: whether the trail must prepare tile i.
    bool Prepares(int32_t i, host::Trail trail) const;
    // After the frame drew record with the trail: notes the tiles its marks reached.
    void Drawn(const HostSampleRecord& record, host::Trail trail);
    // After Drawn: whether tile i may hold marks (it is drawn), and whether its texture must be
    // uploaded first. Uploaded says it was.
    bool Shows(int32_t i) const { return tiles_[static_cast<size_t>(i)].shows; }
    bool Uploads(int32_t i) const { return tiles_[static_cast<size_t>(i)].uploads; }
    void Uploaded(int32_t i) { tiles_[static_cast<size_t>(i)].fresh = false; }

  private:
    struct Tile {
        Area area;
        int32_t since = 0; // frames since the marks last reached it (0: this frame)
        bool ever = false; // reached, or of unknown content, since the last Reset
        bool fresh = true; // its texture does not hold what the buffer does
        bool reached = false;
        bool shows = false;
        bool uploads = false;
    };
    void Reach(int32_t row, int32_t column);

    int32_t tile_columns_;
    int32_t height_ = 0;
    int32_t pitch_ = 0;
    int32_t across_ = 0; // tiles in a row of tiles
    RowSpan band_{};
    std::vector<Tile> tiles_;
};

} // namespace lumora::obs
