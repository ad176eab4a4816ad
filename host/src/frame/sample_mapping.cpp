#include "frame/sample_mapping.h"

#include <algorithm>
#include <cmath>

namespace lumora::host {

namespace {

// The nearest whole number, ties to the even one, whatever rounding the calling thread does (a
// front end draws on its caller's thread, in the caller's mode): the truncation of the magnitude
// and the fraction it leaves are exact in any mode. Without branches: samples go up and down.
int32_t Nearest(float scaled) {
    const float magnitude = std::fabs(scaled);
    const auto whole = static_cast<int32_t>(magnitude);
    const float rest = magnitude - static_cast<float>(whole);
    const int32_t up =
        static_cast<int32_t>(rest > 0.5F) | (static_cast<int32_t>(rest == 0.5F) & (whole & 1));
    const int32_t level = whole + up;
    return scaled < 0.0F ? -level : level;
}

} // namespace

uint8_t SampleByte(float sample, SampleMapping mapping) {
    const float scaled = std::isnan(sample) ? 0.0F : std::clamp(sample * 128.0F, -128.0F, 127.0F);
    const int32_t level = Nearest(scaled);
    switch (mapping) {
    case SampleMapping::Signed:
        return static_cast<uint8_t>(level & 0xFF);
    case SampleMapping::Offset:
        break;
    }
    return static_cast<uint8_t>(level + 128);
}

void FillSampleRecord(HostSampleRecord& record, std::span<const float> upper,
                      std::span<const float> lower, SampleMapping mapping) {
    record.HeaderWord = 0;
    // The shorter channel ends both: given 512 and 100 samples, entries 100 to 511 are silence in
    // each.
    const size_t n = std::min<size_t>({upper.size(), lower.size(), RecordSamples});
    for (size_t i = 0; i < n; ++i) {
        record.Samples[0][i] = SampleByte(upper[i], mapping);
        record.Samples[1][i] = SampleByte(lower[i], mapping);
    }
    const uint8_t silence = SampleByte(0.0F, mapping);
    for (size_t i = n; i < RecordSamples; ++i) {
        record.Samples[0][i] = silence;
        record.Samples[1][i] = silence;
    }
}

} // namespace lumora::host
