/*
 * Moves the show on by one frame: the running programme's step settles the state and plans the
 * effect, which then draws if the frame allows it.
 */
#include "draw_effect.h"
#include "programme.h"
#include "show.h"

namespace lumora {

namespace {

FramePlan StepRunningProgramme(ShowState& show, int32_t n) {
    switch (show.ShowMode) {
    case ShowMode::Cycling:
        return StepCyclingProgramme(show, n);
    case ShowMode::Palette:
        return StepPaletteProgramme(show, n);
    }
    return {};
}

} // namespace

void AdvanceShow(ShowState& show, const Frame& frame) {
    // Counted before the step, which may set it back to 0 at the loop's end.
    show.FrameCounter += 1;
    const FramePlan plan = StepRunningProgramme(show, show.FrameCounter);
    if (IsDrawable(frame)) {
        DrawPlannedEffect(show, frame, plan);
    }
}

void ToggleShowMode(ShowState& show) {
    show.ShowMode = show.ShowMode == ShowMode::Cycling ? ShowMode::Palette : ShowMode::Cycling;
}

} // namespace lumora
