/*
 * Converts two channels of float samples into the bytes of one record, and takes its padding from
 * the same conversion, so silence is right for either mapping.
 */
#include "frame/sample_mapping.h"

#include <algorithm>
#include <cmath>

#include "frame/value_names.h"

namespace lumora::host {

uint8_t SampleByte(float sample, SampleMapping mapping) {
    // NaN is replaced first because clamp would pass it on to lrint. With the limit at 127, a
    // sample of 1.0 gives 255 as Offset and 127 as Signed; -0.5 gives 64 and 192.
    const float scaled = std::isnan(sample) ? 0.0F : std::clamp(sample * 128.0F, -128.0F, 127.0F);
    const auto level = static_cast<int32_t>(std::lrint(scaled));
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

std::optional<SampleMapping> SampleMappingFromName(std::string_view name) {
    return EnumFromName<SampleMapping>(SampleMappingNames, name);
}

std::string_view SampleMappingName(SampleMapping mapping) {
    return NameOf<SampleMapping>(SampleMappingNames, mapping);
}

} // namespace lumora::host
