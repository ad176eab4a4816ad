#include "floating_point_mode.h"

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace lumora {

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)

FloatingPointMode ReadFloatingPointMode() {
    FloatingPointMode mode{};
#if !LUMORA_EXACT_PORTABLE
    __asm__ volatile("fnstcw %0" : "=m"(mode.X87Control));
#endif
    mode.SseControl = _mm_getcsr();
    return mode;
}

void WriteFloatingPointMode(FloatingPointMode mode) {
#if !LUMORA_EXACT_PORTABLE
    __asm__ volatile("fldcw %0" : : "m"(mode.X87Control));
#endif
    _mm_setcsr(mode.SseControl);
}

#elif defined(__aarch64__)

FloatingPointMode ReadFloatingPointMode() {
    FloatingPointMode mode{};
    __asm__ volatile("mrs %0, fpcr" : "=r"(mode.Fpcr));
    return mode;
}

void WriteFloatingPointMode(FloatingPointMode mode) {
    __asm__ volatile("msr fpcr, %0" : : "r"(mode.Fpcr));
}

#else // wasm32: no mode to read or write

FloatingPointMode ReadFloatingPointMode() {
    return {};
}

void WriteFloatingPointMode(FloatingPointMode) {}

#endif

} // namespace lumora
