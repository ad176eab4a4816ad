#include "draw/gradient_scope.h"
#include "draw/hue_cycle_scope.h"
#include "draw/pulse_scope.h"
#include "show/programme.h"
#include "show/show.h"

namespace lumora {

namespace {

void DrawPlannedEffect(ShowState& show, const Frame& frame, const FramePlan& plan) {
    switch (plan.effect) {
    case Effect::None:
        break;
    case Effect::Gradient:
        DrawGradientScope(show, frame);
        break;
    case Effect::FixedColour:
        DrawFixedColourScope(frame, plan.colours);
        break;
    case Effect::HueCycle:
        DrawHueCycleScope(show, frame);
        break;
    case Effect::Pulse:
        DrawPulseScope(show, frame);
        break;
    }
}

} // namespace

void AdvanceShow(ShowState& show, const Frame& frame) {
    show.FrameCounter += 1;
    const int32_t n = show.FrameCounter;
    FramePlan plan;
    if (show.ShowMode == 0) {
        plan = StepCyclingProgramme(show, n);
    } else if (show.ShowMode == 1) {
        plan = StepPaletteProgramme(show, n);
    }
    if (IsDrawable(frame)) {
        DrawPlannedEffect(show, frame, plan);
    }
}

void ToggleShowMode(ShowState& show) {
    show.ShowMode += 1;
    if (show.ShowMode > 1) {
        show.ShowMode = 0;
    }
}

} // namespace lumora
