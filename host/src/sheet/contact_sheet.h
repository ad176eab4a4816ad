// The contact sheet: one picture from each segment of both programmes (each row of their tables),
// each labelled with its row's label, on one PNG. The render offers every
// frame it draws; the sheet keeps the middle frame of each segment's first showing (or the
// segment's first frame when the render leaves the segment before its middle).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/programme_timeline.h"
#include "lumora/plugin.h"
#include "programme_tables.h"

namespace lumora::host {

// A tile of the sheet: one row of a programme's table.
struct Segment {
    Programme programme;
    int32_t column; // the row's place in its programme's table
    int32_t first;
    int32_t last;
    const char* name;
    int32_t Middle() const { return (first + last) / 2; }
};

// Every row of both programmes' tables, the cycling programme's first, in table order.
inline constexpr auto SheetSegments = [] {
    using namespace programme;
    std::array<Segment, CyclingProgramme.size() + PaletteProgramme.size()> all{};
    size_t n = 0;
    for (const CyclingSegment& row : CyclingProgramme) {
        all[n] = {Programme::Cycling, static_cast<int32_t>(n), row.First, row.Last, row.Label};
        ++n;
    }
    for (const PaletteSegment& row : PaletteProgramme) {
        all[n] = {Programme::Palette, static_cast<int32_t>(n - CyclingProgramme.size()), row.First,
                  row.Last, row.Label};
        ++n;
    }
    return all;
}();

class ContactSheet {
  public:
    // width x height: the plug-in's picture; title: the first line of the sheet.
    ContactSheet(int32_t width, int32_t height, std::string title);

    // The frame just drawn (render frame index and time), in the plug-in's buffer.
    void Offer(ProgrammeFrame drawn, int64_t index, double seconds, const LumoraPixel* buffer,
               int32_t pitch);

    struct Tile {
        bool have = false;
        bool done = false;
        int32_t number = 0;
        int64_t index = 0;
        double seconds = 0;
        std::vector<LumoraPixel> pixels;
    };
    const Tile& TileOf(size_t segment) const { return tiles_[segment]; }

    // The sheet as one image.
    std::vector<LumoraPixel> Compose(int32_t& width, int32_t& height) const;
    void Write(const std::filesystem::path& path) const;

  private:
    int32_t width_;
    int32_t height_;
    int32_t shrink_; // each tile pixel is the brightest of shrink x shrink picture pixels
    int32_t tile_width_;
    int32_t tile_height_;
    std::string title_;
    std::array<Tile, SheetSegments.size()> tiles_;
};

} // namespace lumora::host
