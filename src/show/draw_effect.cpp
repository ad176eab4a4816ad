/*
 * Carries out a frame's plan by handing the frame to the one effect it names. Each of the three
 * changing effects works on a small state of its own: the fields it needs are copied out of the
 * show, the scope changes them while drawing, and all of them are copied back so that the next
 * frame goes on from there. Red, Green and Blue serve all three, so one effect's last channels
 * reach the next unless a segment reset comes between.
 */
#include "draw_effect.h"

#include "gradient_scope.h"
#include "hue_cycle_scope.h"
#include "pulse_scope.h"

namespace lumora {

namespace {

void DrawGradient(ShowState& show, const Frame& frame) {
    GradientState state{show.Red, show.Green, show.Blue, show.Scale, show.LastWidth};
    DrawGradientScope(state, frame);
    show.Red = state.Red;
    show.Green = state.Green;
    show.Blue = state.Blue;
    show.Scale = state.Scale;
    show.LastWidth = state.LastWidth;
}

void DrawHueCycle(ShowState& show, const Frame& frame) {
    // Matched by position: the six flags share one type in the show, so their order here must
    // follow the fields of HueCycleState.
    HueCycleState state{show.Red,        show.Green,        show.Blue,
                        show.RedFalling, show.GreenFalling, show.BlueFalling,
                        show.RedRising,  show.GreenRising,  show.BlueRising};
    DrawHueCycleScope(state, frame);
    show.Red = state.Red;
    show.Green = state.Green;
    show.Blue = state.Blue;
    show.RedFalling = state.RedFalling;
    show.GreenFalling = state.GreenFalling;
    show.BlueFalling = state.BlueFalling;
    show.RedRising = state.RedRising;
    show.GreenRising = state.GreenRising;
    show.BlueRising = state.BlueRising;
}

void DrawPulse(ShowState& show, const Frame& frame) {
    PulseState state{show.Red, show.Green, show.Blue, show.RedStep, show.GreenStep, show.BlueStep};
    DrawPulseScope(state, frame);
    show.Red = state.Red;
    show.Green = state.Green;
    show.Blue = state.Blue;
    show.RedStep = state.RedStep;
    show.GreenStep = state.GreenStep;
    show.BlueStep = state.BlueStep;
}

} // namespace

void DrawPlannedEffect(ShowState& show, const Frame& frame, const FramePlan& plan) {
    // An empty plan has to leave here, since dereferencing an empty optional below is undefined.
    if (!plan.Draws) {
        return;
    }
    switch (*plan.Draws) {
    case programme::Effect::Gradient:
        DrawGradient(show, frame);
        break;
    case programme::Effect::FixedColour:
        DrawFixedColourScope(frame, plan.Colours);
        break;
    case programme::Effect::HueCycle:
        DrawHueCycle(show, frame);
        break;
    case programme::Effect::Pulse:
        DrawPulse(show, frame);
        break;
    }
}

} // namespace lumora
