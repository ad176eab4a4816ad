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

} // namespace lumora
