#include "floating_point_mode.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "the show's floating-point mode is written for x86 (x87 and SSE control registers)"
#endif

namespace lumora {

FloatingPointMode ReadFloatingPointMode() {
    FloatingPointMode mode{};
    __asm__ volatile("fnstcw %0" : "=m"(mode.X87Control));
    __asm__ volatile("stmxcsr %0" : "=m"(mode.SseControl));
    return mode;
}

void WriteFloatingPointMode(FloatingPointMode mode) {
    __asm__ volatile("fldcw %0" : : "m"(mode.X87Control));
    __asm__ volatile("ldmxcsr %0" : : "m"(mode.SseControl));
}

// The control word's bits that a load sets: exception masks (0-5), precision (8-9), rounding
// (10-11) and infinity control (12). Bit 6 reads back as 1 whatever was loaded.
constexpr uint16_t X87ControlBits = 0x1F3F;

void SwitchFloatingPointMode(FloatingPointMode from, FloatingPointMode to) {
    if (((from.X87Control ^ to.X87Control) & X87ControlBits) != 0) {
        __asm__ volatile("fldcw %0" : : "m"(to.X87Control));
    }
    __asm__ volatile("ldmxcsr %0" : : "m"(to.SseControl));
}

} // namespace lumora
