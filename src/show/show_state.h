// All that the show remembers from one call to the next, and the resets that put it back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora {

// The running programme; stored as a signed 32-bit value.
enum class ShowMode : int32_t { Cycling = 0, Palette = 1 };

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
    lumora::ShowMode ShowMode; // the running programme
    int32_t Palette[6];

    bool operator==(const ShowState&) const = default;
};

// One record of fixed layout: the four doubles, then the 32-bit fields in order.
static_assert(offsetof(ShowState, Scale) == 24);
static_assert(offsetof(ShowState, RedFalling) == 32);
static_assert(offsetof(ShowState, BlueRising) == 52);
static_assert(offsetof(ShowState, LastWidth) == 56);
static_assert(offsetof(ShowState, RedStep) == 60);
static_assert(offsetof(ShowState, FrameCounter) == 72);
static_assert(offsetof(ShowState, ShowMode) == 76);
static_assert(offsetof(ShowState, Palette) == 80);
static_assert(sizeof(ShowState) == 104);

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
