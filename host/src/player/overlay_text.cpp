/*
 * Turns the player's state into one line of text, and lists of lines into images drawn in the
 * bitmap font. InfoLine finds its segment label by looking the frame number up in the table of the
 * running programme. TextBox sizes a box to its lines, fills it with the backdrop and draws the
 * text over it.
 */
#include "player/overlay_text.h"

#include <algorithm>
#include <cstdio>

#include "font/bitmap_font.h"
#include "programme_tables.h"

namespace lumora::host {

namespace {

constexpr uint32_t Backdrop = 0xB0000000U; // black, about 70 % opaque
constexpr uint32_t Ink = 0xFFFFFFFFU;
constexpr int32_t Margin = 2;
constexpr int32_t LineGap = 2;

const char* SegmentLabel(ProgrammeFrame frame) {
    using namespace programme;
    if (frame.programme == Programme::Cycling) {
        const CyclingSegment* row = SegmentAt(CyclingProgramme, frame.number);
        return row != nullptr ? row->Label : "BLANK";
    }
    const PaletteSegment* row = SegmentAt(PaletteProgramme, frame.number);
    return row != nullptr ? row->Label : "BLANK";
}

} // namespace

std::string InfoLine(const InfoState& s) {
    const bool cycling = s.frame.programme == Programme::Cycling;
    char text[256];
    std::snprintf(
        text, sizeof text, "%s  %s  FRAME %d/%d  %.1f FPS  DROPPED %lld  A/V %+.0f MS  TRAIL %s%s",
        cycling ? "CYCLING" : "PALETTE", SegmentLabel(s.frame), s.frame.number,
        ProgrammeTimeline::LoopLength(s.frame.programme), s.fps, static_cast<long long>(s.dropped),
        s.av_offset_ms, std::string(TrailName(s.trail)).c_str(), s.paused ? "  PAUSED" : "");
    return text;
}

OverlayImage TextBox(const std::vector<std::string>& lines) {
    OverlayImage image;
    size_t longest = 0;
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
    }
    const auto count = static_cast<int32_t>(lines.size());
    // A run of spaces is measured in place of the longest line, which relies on a font whose
    // characters are equally wide.
    image.width = 2 * Margin + TextWidth(std::string(longest, ' '), 1);
    // Three lines need three glyph heights and two gaps. The max keeps the gap count at 0, not -1,
    // for an empty list.
    image.height = 2 * Margin + count * GlyphHeight + std::max(0, count - 1) * LineGap;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height),
                        Backdrop);
    for (int32_t n = 0; n < count; ++n) {
        DrawText(image.pixels, image.width, image.height, Margin,
                 Margin + n * (GlyphHeight + LineGap), lines[static_cast<size_t>(n)], 1, Ink);
    }
    return image;
}

} // namespace lumora::host
