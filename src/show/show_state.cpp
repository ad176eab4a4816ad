/*
 * Owns the module's show and puts it back to known values, either whole or just the fields that
 * one effect starts from. The segment resets leave FrameCounter, ShowMode and Palette alone,
 * because they run in the middle of a programme's loop.
 */
#include "show_state.h"

#include <algorithm>
#include <iterator>

namespace lumora {

ShowState TheShow;

namespace {

// The hue cycle starts with green about to rise.
void ResetPhaseFlags(ShowState& show) {
    show.RedFalling = 0;
    show.GreenFalling = 0;
    show.BlueFalling = 0;
    show.RedRising = 0;
    show.GreenRising = 1;
    show.BlueRising = 0;
}

void SetChannels(ShowState& show, double red, double green, double blue) {
    show.Red = red;
    show.Green = green;
    show.Blue = blue;
}

void ResetSteps(ShowState& show) {
    show.RedStep = 1;
    show.GreenStep = 2;
    show.BlueStep = 3;
}

} // namespace

void ResetShowState(ShowState& show) {
    show.ShowMode = ShowMode::Cycling;
    SetChannels(show, 255.0, 0.0, 0.0);
    show.Scale = 1.0;
    ResetPhaseFlags(show);
    show.LastWidth = 0;
    ResetSteps(show);
    show.FrameCounter = 0;
    std::copy(std::begin(DefaultPalette), std::end(DefaultPalette), show.Palette);
}

void ResetGradient(ShowState& show) {
    SetChannels(show, 0.0, 0.0, 0.0);
    // Scale is a divisor, so it starts over at 1.0 and not at 0.
    show.Scale = 1.0;
    ResetPhaseFlags(show);
    show.LastWidth = 0;
}

// Scale and LastWidth stay as the gradient left them.
void ResetHueCycle(ShowState& show) {
    SetChannels(show, 255.0, 0.0, 0.0);
    ResetPhaseFlags(show);
}

void ResetPulse(ShowState& show) {
    SetChannels(show, 255.0, 255.0, 255.0);
    ResetSteps(show);
}

} // namespace lumora
