// A front end's count of samples, which makes its frames those of `lumora render`: frame k
// draws the RecordSamples samples of each trace from FrameFirstSample(k) on, counted from the
// first sample after a (re)start, and is stamped with the time of sample 0 plus k frames.
//
// The count starts over when told to (a new segment, a flush, new caps) and when a buffer that
// is marked discontinuous lands more than half a frame away from where the count expected it. It
// keeps the samples from the first one the next frame needs, so its memory stays bounded by what
// one window and one buffer hold. No types of a front end's framework: times are nanoseconds,
// NoTime for none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/frame_rate.h"

namespace lumora::host {

class SampleClock {
  public:
    static constexpr uint64_t NoTime = ~uint64_t{0};
    static constexpr uint64_t Second = 1'000'000'000;

    // The sample rate and the frame rate; the count starts over.
    void SetRates(int sample_rate, host::FrameRate fps);
    int SampleRate() const { return rate_; }
    const host::FrameRate& Fps() const { return fps_; }

    // Sample 0 is the next buffer's first sample, frame 0 the next frame.
    void Restart();
    bool Counting() const { return !restart_; }

    // Before a buffer's samples: its time (NoTime if it has none), whether it is marked as a
    // discontinuity, and the time that counts when a restarted count's first buffer has none.
    void BeginBuffer(uint64_t time, bool discont, uint64_t fallback_time);
    // A buffer's samples: frames of `channels` interleaved samples, of which channels `upper` and
    // `lower` feed the traces. 16-bit samples become s / 32768, as lumora render decodes them.
    void Append(std::span<const int16_t> interleaved, int channels, int upper, int lower);
    void Append(std::span<const float> interleaved, int channels, int upper, int lower);

    // Whether the next frame's window has arrived (at the end of the stream: its first sample;
    // the rest of its window is silence).
    bool FrameReady(bool at_end) const;
    int64_t NextFrame() const { return next_frame_; }
    // The next frame's window: RecordSamples samples of each trace, silence past what arrived.
    void CutWindow(std::span<float> upper, std::span<float> lower) const;
    // The next frame was drawn: the count moves on to the one after it.
    void FrameDone() { ++next_frame_; }
    // Forgets the samples that no frame from the next on needs.
    void Forget();

    // The time of frame k (NoTime before the count has a time).
    uint64_t FrameTime(int64_t k) const;
    // How long frame k shows: the time of k + 1 less the time of k.
    uint64_t FrameDuration(int64_t k) const;
    // How long a frame waits for its window after its time.
    uint64_t WindowWait() const;

    // Samples received since the count began, and those kept.
    int64_t Received() const { return received_; }
    size_t Kept() const { return upper_.size(); }

  private:
    uint64_t SamplesTime(int64_t samples) const;
    int64_t FirstSample(int64_t k) const;

    int rate_ = 0;
    host::FrameRate fps_{host::DefaultFrameRate};
    bool restart_ = true;
    uint64_t base_time_ = NoTime; // time of sample 0
    int64_t received_ = 0;
    int64_t kept_first_ = 0; // count index of upper_[0] and lower_[0]
    std::vector<float> upper_;
    std::vector<float> lower_;
    int64_t next_frame_ = 0;
};

} // namespace lumora::host
