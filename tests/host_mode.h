// A host's own floating-point mode, unlike the show's, for the tests that check that the entry
// points set the show's mode and give the host's back: rounding toward zero, and on the x87 path
// also a 53-bit significand. WebAssembly has no mode to change, and there those tests do not exist
// (LUMORA_HOST_MODE_CAN_CHANGE is 0): a test that could only skip would hide itself.
#pragma once

#include <cstdint>

#include "floating_point_mode.h"

namespace lumora::test {

#if defined(__i386__) || defined(__x86_64__) || defined(__aarch64__)
#define LUMORA_HOST_MODE_CAN_CHANGE 1
#else
#define LUMORA_HOST_MODE_CAN_CHANGE 0
#endif

#if defined(__i386__) || defined(__x86_64__)
// Only the control bits: the x87's bit 6 is reserved and reads as 1, and the SSE's low six bits
// are the sticky exception flags.
inline constexpr uint32_t SseControlBits = 0xFFC0;
#if LUMORA_EXACT_PORTABLE
inline constexpr FloatingPointMode LoweredHostMode{0x7F80}; // SSE toward zero
inline bool SameControls(FloatingPointMode a, FloatingPointMode b) {
    return (a.SseControl & SseControlBits) == (b.SseControl & SseControlBits);
}
#else
inline constexpr FloatingPointMode LoweredHostMode{0x027F, 0x7F80}; // 53-bit x87, SSE toward zero
inline bool SameControls(FloatingPointMode a, FloatingPointMode b) {
    return (a.X87Control & ~0x40) == (b.X87Control & ~0x40) &&
           (a.SseControl & SseControlBits) == (b.SseControl & SseControlBits);
}
#endif
#elif defined(__aarch64__)
inline constexpr FloatingPointMode LoweredHostMode{uint64_t{3} << 22}; // FPCR toward zero
inline bool SameControls(FloatingPointMode a, FloatingPointMode b) {
    return a.Fpcr == b.Fpcr;
}
#else
inline constexpr FloatingPointMode LoweredHostMode{};
inline bool SameControls(FloatingPointMode, FloatingPointMode) {
    return true;
}
#endif

} // namespace lumora::test
