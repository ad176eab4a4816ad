// The floating-point mode the show computes under: x87 at a 64-bit significand, round to
// nearest, every exception masked (control word 0x133F); SSE round to nearest, every exception
// masked, no flush to zero (0x1F80).
#pragma once

#include <cstdint>

namespace lumora {

struct FloatingPointMode {
    uint16_t X87Control;
    uint32_t SseControl;
};

inline constexpr FloatingPointMode ShowFloatingPointMode{0x133F, 0x1F80};

FloatingPointMode ReadFloatingPointMode();
void WriteFloatingPointMode(FloatingPointMode mode);

// From one mode to another, loading the x87 control word only when the two differ: that load
// is slow on some machines (over 100 ns under virtualisation), while the SSE one is not.
void SwitchFloatingPointMode(FloatingPointMode from, FloatingPointMode to);

// Runs a scope under the show's mode and gives the caller's mode back at its end, so a host
// that lowers the x87 precision between calls cannot change the picture. A host that keeps the
// mode ResetShow left pays no x87 load.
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
