/*
 * Keeps a small prediction of the show and aborts at the first disagreement with the real one. The
 * Model functions advance the prediction from the calls alone, without looking at the real state,
 * so the matching one must run once per module call, before CheckShow compares the two.
 */
#include "show_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace lumora::fuzz {

namespace {

// The frames whose reset sets the hue-cycle phase: the gradient's and the hue resets of the
// cycling loop, and the hue resets of the palette loop.
bool SetsPhase(int32_t mode, int32_t n) {
    // Here n is one more than the stored counter, so a counter of 200 gives 201 and sets a phase.
    if (mode == 0) {
        return n == 1 || n == 201 || n == 301 || n == 501;
    }
    return n == 1 || n == 101;
}

void CheckModeAndCounter(const ShowModel& model, const ShowState& show, const char* call) {
    const auto mode = static_cast<int32_t>(show.ShowMode);
    if (mode != 0 && mode != 1) {
        Fail(call, "ShowMode is neither 0 nor 1");
    }
    if (mode != model.Mode) {
        Fail(call, "ShowMode differs from the calls made");
    }
    if (show.FrameCounter < 0 || show.FrameCounter > 899) {
        Fail(call, "FrameCounter left 0..899");
    }
    // Holds only after a palette frame: toggling keeps the counter, so mode 1 can be entered with
    // 650 still stored.
    if (model.AfterPalette && show.FrameCounter > 199) {
        Fail(call, "FrameCounter left 0..199 after a palette frame");
    }
    if (show.FrameCounter != model.FrameCounter) {
        Fail(call, "FrameCounter differs from the frames drawn");
    }
}

void CheckPhaseFlags(const ShowModel& model, const ShowState& show, const char* call) {
    const int32_t flags[] = {show.RedFalling, show.GreenFalling, show.BlueFalling,
                             show.RedRising,  show.GreenRising,  show.BlueRising};
    int set = 0;
    for (const int32_t flag : flags) {
        if (flag != 0 && flag != 1) {
            Fail(call, "a hue-cycle phase flag is neither 0 nor 1");
        }
        // Each flag is known to be 0 or 1 here, so the sum counts those set.
        set += flag;
    }
    if (set != (model.PhaseSet ? 1 : 0)) {
        Fail(call, model.PhaseSet ? "not exactly one hue-cycle phase flag set after a reset"
                                  : "a hue-cycle phase flag set before any reset");
    }
}

void CheckPalette(const ShowModel& model, const ShowState& show, const char* call) {
    for (int i = 0; i < 6; ++i) {
        const int32_t entry = show.Palette[i];
        // Drawn entries are random, so only their range can be checked; the other two origins have
        // exact values.
        const bool expected = model.Palette == PaletteOrigin::Zeroed ? entry == 0
                              : model.Palette == PaletteOrigin::Defaults
                                  ? entry == DefaultPalette[i]
                                  : entry >= 0 && entry <= 399;
        if (!expected) {
            Fail(call, "a palette entry is not what the last reset or refresh left");
        }
    }
}

void CheckChannels(const ShowState& show, const char* call) {
    // NaN fails this test as well as the infinities.
    for (const double value : {show.Red, show.Green, show.Blue, show.Scale}) {
        if (!std::isfinite(value)) {
            Fail(call, "a channel value or the gradient's scale is not finite");
        }
    }
}

} // namespace

void ModelResetShow(ShowModel& model) {
    model = {0, 0, true, false, PaletteOrigin::Defaults};
}

void ModelToggleMode(ShowModel& model) {
    model.Mode = 1 - model.Mode;
    model.AfterPalette = false;
}

void ModelDrawFrame(ShowModel& model) {
    const int32_t n = model.FrameCounter + 1;
    const int32_t loop = model.Mode == 0 ? 900 : 200;
    model.PhaseSet = model.PhaseSet || SetsPhase(model.Mode, n);
    // The comparison must be >=, not ==: a counter of 650 carried into mode 1 gives 651, past 200,
    // and wraps to 0 at once. That early wrap also counts as a palette refresh below.
    model.FrameCounter = n >= loop ? 0 : n;
    if (model.Mode == 1 && n >= loop) {
        model.Palette = PaletteOrigin::Drawn;
    }
    model.AfterPalette = model.Mode == 1;
}

void CheckShow(const ShowModel& model, const ShowState& show, const char* call) {
    CheckModeAndCounter(model, show, call);
    CheckPhaseFlags(model, show, call);
    CheckPalette(model, show, call);
    CheckChannels(show, call);
}

// Does not return, so later checks may rely on earlier ones.
void Fail(const char* call, const char* what) {
    std::fprintf(stderr, "after %s: %s\n", call, what);
    std::abort();
}

} // namespace lumora::fuzz
