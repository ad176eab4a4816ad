// Where a render's sound comes from: a decoded file or the built-in demo signal. Both answer the
// same question: the two channels' samples from a given sample index on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>

namespace lumora::host {

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual int SampleRate() const = 0;
    // Samples per channel; the render stops at the end.
    virtual int64_t Length() const = 0;
    // Fills upper and lower (same size) with the first and second channel from sample index
    // first on. Samples before 0 or after the end are silence (0). A mono source feeds both.
    virtual void Read(int64_t first, std::span<float> upper, std::span<float> lower) = 0;
    // What the encoder should mux as the sound track: the file itself, or empty when the samples
    // exist only in memory and must be written out first.
    virtual std::filesystem::path File() const { return {}; }
};

// The sample at --start seconds, where a render or a play begins; HostError when it is at or
// past the end of the audio.
int64_t StartSample(const AudioSource& audio, double start);

// The part [from, to) of a read from first on that lies within a source of length samples, once
// upper and lower are all silence: a source's Read fills just that part.
struct SampleWindow {
    int64_t from = 0;
    int64_t to = 0;
};

inline SampleWindow SilenceAndClamp(int64_t first, std::span<float> upper, std::span<float> lower,
                                    int64_t length) {
    std::fill(upper.begin(), upper.end(), 0.0F);
    std::fill(lower.begin(), lower.end(), 0.0F);
    return {std::max<int64_t>(first, 0),
            std::min<int64_t>(first + static_cast<int64_t>(upper.size()), length)};
}

} // namespace lumora::host
