// What a host can know of the show from the calls it made: the frame counter, the mode, whether a
// reset has set the hue-cycle phase, and where the palette came from. After every call the show's
// own state must agree with it and keep its invariants.
#pragma once

#include <cstdint>

#include "show_state.h"

namespace lumora::fuzz {

enum class PaletteOrigin { Zeroed, Defaults, Drawn };

struct ShowModel {
    int32_t FrameCounter = 0;
    int32_t Mode = 0;
    bool PhaseSet = false;     // a reset has set GreenRising and cleared the other flags
    bool AfterPalette = false; // the last call was a frame of the palette programme
    PaletteOrigin Palette = PaletteOrigin::Zeroed;
};

// ResetShow; ToggleMode; one DrawFrame, whatever it drew.
void ModelResetShow(ShowModel& model);
void ModelToggleMode(ShowModel& model);
void ModelDrawFrame(ShowModel& model);

// Aborts with a message naming the call when the show breaks an invariant or leaves the model.
void CheckShow(const ShowModel& model, const ShowState& show, const char* call);

// Aborts with a message naming the call.
[[noreturn]] void Fail(const char* call, const char* what);

} // namespace lumora::fuzz
