// Frames a second as an exact fraction, so 30000/1001 stays exact through the sample arithmetic
// and reaches the encoder as written.
#pragma once

#include <cstdint>
#include <string>

namespace lumora::host {

struct FrameRate {
    int64_t num = 0;
    int64_t den = 1;
    double Value() const { return static_cast<double>(num) / static_cast<double>(den); }
    // "60/1", "30000/1001": the form the encoder takes.
    std::string Text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

// The rate drawn where nobody chose one.
inline constexpr FrameRate DefaultFrameRate{60, 1};

} // namespace lumora::host
