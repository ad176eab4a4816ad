// The contact sheet: one picture from each segment of both programmes (the cycling programme's
// five, the palette programme's two layouts), each labelled, on one PNG. The render offers every
// frame it draws; the sheet keeps the middle frame of each segment's first showing (or the
// segment's first frame when the render leaves the segment before its middle).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lumora/plugin.h"
#include "frame/programme_timeline.h"

namespace lumora::host {

struct Segment {
    Programme programme;
    int32_t first;
    int32_t last;
    const char* name;
    int32_t Middle() const { return (first + last) / 2; }
};

inline constexpr std::array<Segment, 7> SheetSegments{{
    {Programme::Cycling, 1, 199, "GRADIENT"},
    {Programme::Cycling, 201, 299, "YELLOW OVER GREEN"},
    {Programme::Cycling, 301, 499, "HUE CYCLE"},
    {Programme::Cycling, 501, 699, "WHITE OVER LIGHT BLUE"},
    {Programme::Cycling, 701, 899, "PULSE"},
    {Programme::Palette, 1, 99, "PALETTE LAYOUT 1"},
    {Programme::Palette, 101, 199, "PALETTE LAYOUT 2"},
}};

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
