// Which of OBS's planes of sound the two traces show. OBS hands every source's sound to a capture
// callback as planar float in its output layout: the first channel is the upper trace, the
// second (the first again when the output is mono) the lower one, as lumora takes a file's left
// and right. A muted source, or a block without those planes, is silence: flat traces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::obs {

struct TracePlanes {
    const float* upper = nullptr; // null: silence
    const float* lower = nullptr;
};

inline TracePlanes PlanesOf(const uint8_t* const* planes, size_t channels, bool muted) {
    if (muted || planes == nullptr || channels == 0) {
        return {};
    }
    const auto* upper = reinterpret_cast<const float*>(planes[0]);
    const auto* lower = reinterpret_cast<const float*>(planes[channels >= 2 ? 1 : 0]);
    if (upper == nullptr || lower == nullptr) {
        return {};
    }
    return {upper, lower};
}

} // namespace lumora::obs
