// How audio becomes the plug-in's sample bytes. The plug-in gives the bytes no meaning of their
// own: the upper trace rises above the middle row by the byte, the lower one falls below it.
#pragma once

#include <cstdint>
#include <span>

#include "lumora/plugin.h"

namespace lumora::host {

enum class SampleMapping {
    // Offset-binary 8-bit PCM (the default): round(s * 128) + 128, clamped to 0..255, so
    // silence is 128, full negative swing 0 and full positive swing 255.
    Offset,
    // Two's-complement 8-bit PCM read as unsigned: round(s * 128) clamped to -128..127, stored
    // as its low byte, so silence is 0 and the first negative step jumps to 255.
    Signed,
};

// The one place a sample value (nominally -1..1; NaN counts as silence) becomes a byte.
uint8_t SampleByte(float sample, SampleMapping mapping);

// Number of samples per channel that one frame's record carries.
inline constexpr int RecordSamples = 512;

// Fills both arrays of the record from two channels of RecordSamples samples each; the header
// word carries nothing.
void FillSampleRecord(HostSampleRecord& record, std::span<const float> upper,
                      std::span<const float> lower, SampleMapping mapping);

} // namespace lumora::host
