// The floating-point mode the show computes under, as far as each target lets a thread set one:
//
//   x86      SSE (MXCSR 0x1F80): round to nearest, every exception masked, no flush to zero; on
//            the x87 path also the x87 control word 0x133F: 64-bit significand, round to nearest,
//            every exception masked
//   aarch64  FPCR 0: round to nearest, no flush to zero, no default NaN, no exception trapped
//   wasm32   nothing to set: WebAssembly always rounds to nearest and never traps
//
// The portable path's extended steps use integer arithmetic only and do not depend on the mode;
// the plain double steps in front of them (the shortcuts, the clamps) need round to nearest.
#pragma once

#include <cstdint>

namespace lumora {

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#if LUMORA_EXACT_PORTABLE
struct FloatingPointMode {
    uint32_t SseControl;
};
inline constexpr FloatingPointMode ShowFloatingPointMode{0x1F80};
#else
struct FloatingPointMode {
    uint16_t X87Control;
    uint32_t SseControl;
};
inline constexpr FloatingPointMode ShowFloatingPointMode{0x133F, 0x1F80};
#endif
#elif defined(__aarch64__)
struct FloatingPointMode {
    uint64_t Fpcr;
};
inline constexpr FloatingPointMode ShowFloatingPointMode{0};
#elif defined(__wasm__)
struct FloatingPointMode {};
inline constexpr FloatingPointMode ShowFloatingPointMode{};
#else
#error "the show's floating-point mode is written for x86, aarch64 and wasm32"
#endif

FloatingPointMode ReadFloatingPointMode();
void WriteFloatingPointMode(FloatingPointMode mode);

// From one mode to another. The x87 control word is loaded only when the two differ: that load
// is slow on some machines (over 100 ns under virtualisation), while the SSE one is not; the FPCR
// likewise only when it differs.
void SwitchFloatingPointMode(FloatingPointMode from, FloatingPointMode to);

// Runs a scope under the show's mode and gives the caller's mode back at its end, so a host
// that lowers the x87 precision or changes the rounding between calls cannot change the picture.
// A host that keeps the mode ResetShow left pays no x87 load.
class ShowFloatingPointScope {
  public:
    ShowFloatingPointScope() : saved_(ReadFloatingPointMode()) {
        SwitchFloatingPointMode(saved_, ShowFloatingPointMode);
    }
    ~ShowFloatingPointScope() { SwitchFloatingPointMode(ShowFloatingPointMode, saved_); }
    ShowFloatingPointScope(const ShowFloatingPointScope&) = delete;
    ShowFloatingPointScope& operator=(const ShowFloatingPointScope&) = delete;

  private:
    FloatingPointMode saved_;
};

} // namespace lumora
