// All that the show remembers from one call to the next, and the resets that put it back.
#pragma once

#include <cstdint>

namespace lumora {

struct ShowState {
    // Channel values of the changing effects, nominally 0..255; clamped only when packed.
    double Red;
    double Green;
    double Blue;
    double Scale; // the gradient's common divisor
    // Hue-cycle phase flags, 0 or 1; exactly one is set once a reset has run.
    int32_t RedFalling;
    int32_t GreenFalling;
    int32_t BlueFalling;
    int32_t RedRising;
    int32_t GreenRising;
    int32_t BlueRising;
    int32_t LastWidth; // the width the gradient last started over at; 0 when none
    // Pulse steps per frame; the sign is the direction.
    int32_t RedStep;
    int32_t GreenStep;
    int32_t BlueStep;
    int32_t FrameCounter; // last frame handled in the current programme loop; 0 before it begins
    int32_t ShowMode;     // 0 cycling programme, 1 palette programme
    int32_t Palette[6];

    bool operator==(const ShowState&) const = default;
};

// The module-wide show. Zero-filled until the first ResetShow.
extern ShowState TheShow;

inline constexpr int32_t DefaultPalette[6] = {400, 400, 200, 0, 80, 250};

// Every field to its default; the floating-point mode and the random source are the entry
// point's to set.
void ResetShowState(ShowState& show);

// Segment resets, run by the programmes before a segment's first frame is drawn.
void ResetGradient(ShowState& show);
void ResetHueCycle(ShowState& show);
void ResetPulse(ShowState& show);

} // namespace lumora
