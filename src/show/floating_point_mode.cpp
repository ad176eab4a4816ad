/*
 * Reads, writes and switches the calling thread's floating-point mode, with one set of functions
 * compiled per target. ShowFloatingPointScope reads the caller's mode once, switches to the show's
 * and switches back with the arguments swapped, so a switch relies on its first argument being the
 * mode now in force.
 */
#include "floating_point_mode.h"

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace lumora {

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)

#if LUMORA_EXACT_PORTABLE

FloatingPointMode ReadFloatingPointMode() {
    return {_mm_getcsr()};
}

void WriteFloatingPointMode(FloatingPointMode mode) {
    _mm_setcsr(mode.SseControl);
}

void SwitchFloatingPointMode(FloatingPointMode, FloatingPointMode to) {
    _mm_setcsr(to.SseControl);
}

#else

FloatingPointMode ReadFloatingPointMode() {
    FloatingPointMode mode{};
    __asm__ volatile("fnstcw %0" : "=m"(mode.X87Control));
    mode.SseControl = _mm_getcsr();
    return mode;
}

void WriteFloatingPointMode(FloatingPointMode mode) {
    __asm__ volatile("fldcw %0" : : "m"(mode.X87Control));
    _mm_setcsr(mode.SseControl);
}

// The control word's bits that a load sets: exception masks (0-5), precision (8-9), rounding
// (10-11) and infinity control (12). Bit 6 reads back as 1 whatever was loaded.
constexpr uint16_t X87ControlBits = 0x1F3F;

void SwitchFloatingPointMode(FloatingPointMode from, FloatingPointMode to) {
    // Only a difference that a load can set counts: 0x137F against 0x133F differs in bit 6 alone
    // and loads nothing, while 0x027F differs in precision and infinity control (0x1100) and does
    // load.
    if (((from.X87Control ^ to.X87Control) & X87ControlBits) != 0) {
        __asm__ volatile("fldcw %0" : : "m"(to.X87Control));
    }
    // MXCSR also holds the sticky exception flags, so going back to a saved mode restores the
    // caller's flags too.
    _mm_setcsr(to.SseControl);
}

#endif

#elif defined(__aarch64__)

FloatingPointMode ReadFloatingPointMode() {
    FloatingPointMode mode{};
    __asm__ volatile("mrs %0, fpcr" : "=r"(mode.Fpcr));
    return mode;
}

void WriteFloatingPointMode(FloatingPointMode mode) {
    __asm__ volatile("msr fpcr, %0" : : "r"(mode.Fpcr));
}

void SwitchFloatingPointMode(FloatingPointMode from, FloatingPointMode to) {
    if (from.Fpcr != to.Fpcr) {
        WriteFloatingPointMode(to);
    }
}

#else // wasm32: no mode to read or write

FloatingPointMode ReadFloatingPointMode() {
    return {};
}

void WriteFloatingPointMode(FloatingPointMode) {}

void SwitchFloatingPointMode(FloatingPointMode, FloatingPointMode) {}

#endif

} // namespace lumora
