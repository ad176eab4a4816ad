// The two programmes as tables: which frames each segment covers, the reset that opens it, the
// effect that draws it, its colours and its label. The show steps through these tables; the host
// reads the same tables to follow the loops and to label and sample the segments. Plain data, no
// code of the show: including this header links nothing.
//
// A frame that no row covers draws nothing. A row's reset runs on its first frame, before that
// frame is drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumora::programme {

enum class SegmentReset : uint8_t { None, Gradient, HueCycle, Pulse };

enum class Effect : uint8_t { Gradient, FixedColour, HueCycle, Pulse };

// The centre colours of a fixed-colour segment as channel values: upper trace red, green and
// blue, then lower trace red, green and blue. Values above 255 clamp when packed.
struct FixedColours {
    int32_t UpperRed;
    int32_t UpperGreen;
    int32_t UpperBlue;
    int32_t LowerRed;
    int32_t LowerGreen;
    int32_t LowerBlue;
};

struct CyclingSegment {
    int32_t First;
    int32_t Last;
    SegmentReset Reset;
    Effect Draws;
    FixedColours Colours; // for Effect::FixedColour only
    const char* Label;
};

// The default programme. Frame 900 draws nothing and ends the loop: the next frame is frame 1.
inline constexpr int32_t CyclingLoopLength = 900;

// clang-format off
inline constexpr std::array<CyclingSegment, 5> CyclingProgramme{{
    //  First Last  Reset                   Draws                Colours
    {     1, 199, SegmentReset::Gradient, Effect::Gradient,    {},                           "GRADIENT"},
    {   201, 299, SegmentReset::HueCycle, Effect::FixedColour, {400, 400, 80, 80, 400, 80},  "YELLOW OVER GREEN"},
    {   301, 499, SegmentReset::HueCycle, Effect::HueCycle,    {},                           "HUE CYCLE"},
    {   501, 699, SegmentReset::HueCycle, Effect::FixedColour, {260, 260, 260, 0, 200, 400}, "WHITE OVER LIGHT BLUE"},
    {   701, 899, SegmentReset::Pulse,    Effect::Pulse,       {},                           "PULSE"},
}};
// clang-format on

// A palette layout hands the six Palette entries to the fixed-colour effect in this order:
// Order[k] is the entry that becomes FixedColours' k-th value.
using PaletteOrder = std::array<uint8_t, 6>;

struct PaletteSegment {
    int32_t First;
    int32_t Last;
    SegmentReset Reset;
    PaletteOrder Order;
    const char* Label;
};

// The palette programme. Frame 200 (or any later number, reached by joining from the cycling
// programme) draws nothing, refreshes the palette and ends the loop.
inline constexpr int32_t PaletteLoopLength = 200;

// clang-format off
inline constexpr std::array<PaletteSegment, 2> PaletteProgramme{{
    //  First Last  Reset                   Order
    {     1,  99, SegmentReset::HueCycle, {0, 1, 2, 3, 4, 5}, "PALETTE LAYOUT 1"},
    {   101, 199, SegmentReset::HueCycle, {2, 5, 3, 0, 1, 4}, "PALETTE LAYOUT 2"},
}};
// clang-format on

// The row that covers frame n, or nullptr for a frame that draws nothing.
template <class Row, std::size_t N>
constexpr const Row* SegmentAt(const std::array<Row, N>& table, int32_t n) {
    for (const Row& row : table) {
        if (n >= row.First && n <= row.Last) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace lumora::programme
