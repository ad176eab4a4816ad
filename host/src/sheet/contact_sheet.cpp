/*
 * Reduces a render to one still per table row and lays the stills out as a labelled picture. Offer
 * finds a frame's tile through SegmentOf, decides whether the frame replaces what the tile holds,
 * and shrinks it into the tile's own pixels, so the caller may reuse its buffer afterwards.
 * Compose only reads the tiles and can run after any number of offers; Write saves its result as a
 * PNG. SheetSegments and tiles_ share one index, so their order must stay the same as SegmentOf's.
 */
#include "sheet/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "font/bitmap_font.h"
#include "output/png_io.h"

namespace lumora::host {

namespace {

constexpr int32_t MaxTileWidth = 320;
constexpr int32_t Margin = 12;
constexpr LumoraPixel Background = 0x00181818;
// Lighter than Background, so the place of a segment without a picture still shows.
constexpr LumoraPixel Missing = 0x00303030;
constexpr LumoraPixel TitleColour = 0x00FFFFFF;
constexpr LumoraPixel LabelColour = 0x00D0D0D0;
constexpr LumoraPixel DimColour = 0x00909090;

// Per channel, so a one-pixel trace survives the shrink instead of vanishing between samples.
LumoraPixel Brightest(LumoraPixel a, LumoraPixel b) {
    // Each channel is compared in place, without shifting: 0x00102030 and 0x00300510 give
    // 0x00302030. The top byte is dropped.
    return std::max(a & 0xFF0000U, b & 0xFF0000U) | std::max(a & 0xFF00U, b & 0xFF00U) |
           std::max(a & 0xFFU, b & 0xFFU);
}

// The place in its table of the row that covers frame n; none for a frame that draws nothing.
template <class Row, size_t N>
std::optional<size_t> RowOf(const std::array<Row, N>& table, int32_t n) {
    const Row* row = programme::SegmentAt(table, n);
    if (row == nullptr) {
        return std::nullopt;
    }
    // The subtraction gives an index only because row points into the table itself, not at a copy.
    return static_cast<size_t>(row - table.data());
}

// The tile of the segment that drew the frame (SheetSegments' order).
std::optional<size_t> SegmentOf(ProgrammeFrame drawn) {
    if (drawn.programme == Programme::Cycling) {
        return RowOf(programme::CyclingProgramme, drawn.number);
    }
    const std::optional<size_t> row = RowOf(programme::PaletteProgramme, drawn.number);
    if (!row) {
        return std::nullopt;
    }
    // Palette tiles come after the cycling ones: with 6 cycling rows, palette row 2 would be tile
    // 8.
    return programme::CyclingProgramme.size() + *row;
}

} // namespace

// Divisions round up, so a tile is at most MaxTileWidth wide and the last partial block still has
// a pixel. Width 1000 gives shrink 4 and tile width 250; width 321 gives shrink 2 and tile width
// 161, where column 320 lands on pixel 160.
ContactSheet::ContactSheet(int32_t width, int32_t height, std::string title)
    : width_(width), height_(height), shrink_((width + MaxTileWidth - 1) / MaxTileWidth),
      tile_width_((width + shrink_ - 1) / shrink_), tile_height_((height + shrink_ - 1) / shrink_),
      title_(std::move(title)) {}

void ContactSheet::Offer(ProgrammeFrame drawn, int64_t index, double seconds,
                         const LumoraPixel* buffer, int32_t pitch) {
    const std::optional<size_t> s = SegmentOf(drawn);
    if (!s) {
        return;
    }
    Tile& tile = tiles_[*s];
    // At or past the middle, so a render that steps over the exact middle frame still settles the
    // tile. For a segment 10 to 20 the middle is 15: frame 10 is kept for the time being, 11 to 14
    // are ignored, and 15 replaces it for good.
    const bool middle = drawn.number >= SheetSegments[*s].Middle();
    if (tile.done || (tile.have && !middle)) {
        return;
    }
    tile.have = true;
    tile.done = middle;
    tile.number = drawn.number;
    tile.index = index;
    tile.seconds = seconds;
    // Zeroed on each take, because the loop below keeps the maximum; otherwise the earlier frame's
    // bright pixels would show through the middle one.
    tile.pixels.assign(static_cast<size_t>(tile_width_) * static_cast<size_t>(tile_height_), 0);
    for (int32_t y = 0; y < height_; ++y) {
        // Rows are pitch pixels apart in the buffer, while only width_ of them belong to the
        // picture.
        const LumoraPixel* row = buffer + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        LumoraPixel* out =
            &tile.pixels[static_cast<size_t>(y / shrink_) * static_cast<size_t>(tile_width_)];
        for (int32_t x = 0; x < width_; ++x) {
            out[x / shrink_] = Brightest(out[x / shrink_], row[x]);
        }
    }
}

std::vector<LumoraPixel> ContactSheet::Compose(int32_t& width, int32_t& height) const {
    const int32_t text = tile_width_ >= 240 ? 2 : 1;
    const int32_t line = (GlyphHeight + 3) * text;
    int32_t cell_width = tile_width_;
    for (const Segment& segment : SheetSegments) {
        // A name wider than the tile widens every column, so it does not run into its neighbour.
        cell_width = std::max(cell_width, TextWidth(segment.name, text));
    }
    constexpr auto Columns = static_cast<int32_t>(
        std::max(programme::CyclingProgramme.size(), programme::PaletteProgramme.size()));
    const int32_t cell_height = 2 * line + tile_height_;
    // The columns or the title, whichever needs more room. Five columns of 320 would take 12 + 5 *
    // 332 = 1672 pixels.
    width = std::max(Margin + Columns * (cell_width + Margin), Margin * 2 + TextWidth(title_, 2));
    height = Margin + (GlyphHeight + 5) * 2 + 2 * (cell_height + Margin);
    std::vector<LumoraPixel> sheet(static_cast<size_t>(width) * static_cast<size_t>(height),
                                   Background);
    DrawText(sheet, width, height, Margin, Margin, title_, 2, TitleColour);

    const int32_t top = Margin + (GlyphHeight + 5) * 2;
    for (size_t s = 0; s < SheetSegments.size(); ++s) {
        const Segment& segment = SheetSegments[s];
        const Tile& tile = tiles_[s];
        // The column restarts at 0 for the palette programme, which puts its tiles in a second row
        // under the cycling ones.
        const int32_t x = Margin + segment.column * (cell_width + Margin);
        const int32_t y =
            top + (segment.programme == Programme::Cycling ? 0 : cell_height + Margin);
        DrawText(sheet, width, height, x, y, segment.name, text, LabelColour);
        char detail[64];
        if (tile.have) {
            std::snprintf(detail, sizeof detail, "FRAME %d AT %.2f S", tile.number, tile.seconds);
        } else {
            std::snprintf(detail, sizeof detail, "NOT REACHED");
        }
        DrawText(sheet, width, height, x, y + line, detail, text, DimColour);
        const int32_t tile_top = y + 2 * line;
        for (int32_t ty = 0; ty < tile_height_; ++ty) {
            LumoraPixel* out =
                &sheet[static_cast<size_t>(tile_top + ty) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)];
            // A tile that was never filled has an empty pixels vector, so it must not be copied
            // from.
            if (tile.have) {
                std::copy_n(
                    &tile.pixels[static_cast<size_t>(ty) * static_cast<size_t>(tile_width_)],
                    tile_width_, out);
            } else {
                std::fill_n(out, tile_width_, Missing);
            }
        }
    }
    return sheet;
}

void ContactSheet::Write(const std::filesystem::path& path) const {
    int32_t width = 0;
    int32_t height = 0;
    // Compose sets width and height, so it has to run before they are passed on.
    const std::vector<LumoraPixel> sheet = Compose(width, height);
    WritePng(path, width, height, sheet);
}

} // namespace lumora::host
