#include "frame/sample_mapping.h"

#include <algorithm>
#include <cmath>

namespace lumora::host {

namespace {

// The nearest whole number, ties to the even one, whatever rounding the calling thread does (a
// front end draws on its caller's thread, in the caller's mode): the truncation and the fraction
// it leaves are exact in any mode.
int32_t Nearest(float scaled) {
    auto level = static_cast<int32_t>(scaled);
    const float rest = scaled - static_cast<float>(level);
    const bool odd = (level & 1) != 0;
    if (rest > 0.5F || (rest == 0.5F && odd)) {
        ++level;
    } else if (rest < -0.5F || (rest == -0.5F && odd)) {
        --level;
    }
    return level;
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
