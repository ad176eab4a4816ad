#include "programme.h"
#include "random_source.h"

namespace lumora {

namespace {

// The six palette entries handed to the fixed-colour effect in the layout's order.
FixedColours InOrder(const int32_t (&p)[6], const programme::PaletteOrder& order) {
    return {p[order[0]], p[order[1]], p[order[2]], p[order[3]], p[order[4]], p[order[5]]};
}

void RefreshPalette(ShowState& show) {
    for (int32_t& entry : show.Palette) {
        entry = NextPaletteValue();
    }
    show.FrameCounter = 0;
}

} // namespace

// Every drawing frame shows the palette as it stands; a frame that no layout covers draws
// nothing, and from the loop's length on it refreshes the palette and ends the loop.
FramePlan StepPaletteProgramme(ShowState& show, int32_t n) {
    const programme::PaletteSegment* segment = programme::SegmentAt(programme::PaletteProgramme, n);
    if (segment == nullptr) {
        if (n >= programme::PaletteLoopLength) {
            RefreshPalette(show);
        }
        return {};
    }
    if (n == segment->First) {
        RunSegmentReset(show, segment->Reset);
    }
    return {programme::Effect::FixedColour, InOrder(show.Palette, segment->Order)};
}

} // namespace lumora
