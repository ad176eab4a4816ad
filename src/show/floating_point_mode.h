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

// Runs a scope under the show's mode and gives the caller's mode back at its end, so a host
// that lowers the x87 precision between calls cannot change the picture.
class ShowFloatingPointScope {
  public:
    ShowFloatingPointScope() : saved_(ReadFloatingPointMode()) {
        WriteFloatingPointMode(ShowFloatingPointMode);
    }
    ~ShowFloatingPointScope() { WriteFloatingPointMode(saved_); }
    ShowFloatingPointScope(const ShowFloatingPointScope&) = delete;
    ShowFloatingPointScope& operator=(const ShowFloatingPointScope&) = delete;

  private:
    FloatingPointMode saved_;
};

} // namespace lumora
