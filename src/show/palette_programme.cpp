#include "show/programme.h"
#include "show/random_source.h"

namespace lumora {

namespace {

// Frames 1..99: upper from entries 0, 1, 2 and lower from 3, 4, 5.
FixedColours FirstLayout(const int32_t (&p)[6]) {
    return {p[0], p[1], p[2], p[3], p[4], p[5]};
}

// Frames 101..199: upper from entries 2, 5, 3 and lower from 0, 1, 4.
FixedColours SecondLayout(const int32_t (&p)[6]) {
    return {p[2], p[5], p[3], p[0], p[1], p[4]};
}

void RefreshPalette(ShowState& show) {
    for (int32_t& entry : show.Palette) {
        entry = NextPaletteValue();
    }
    show.FrameCounter = 0;
}

} // namespace

FramePlan StepPaletteProgramme(ShowState& show, int32_t n) {
    if (n == 1 || n == 101) {
        ResetHueCycle(show);
    }
    if (n >= 1 && n <= 99) {
        return {Effect::FixedColour, FirstLayout(show.Palette)};
    }
    if (n >= 101 && n <= 199) {
        return {Effect::FixedColour, SecondLayout(show.Palette)};
    }
    if (n >= 200) {
        RefreshPalette(show);
    }
    return {}; // frame 100 and the refresh draw nothing
}

} // namespace lumora
