/*
 * Collects interleaved audio into two float traces and cuts them into the fixed-length windows
 * that video frames are drawn from. BeginBuffer must precede each Append, since it may clear the
 * count that the samples then join. While FrameReady holds, the caller takes a window with
 * CutWindow and moves on with FrameDone; Forget then trims what has been passed. Frame positions,
 * received_ and kept_first_ all count from the same sample 0, which base_time_ ties to the
 * stream's time.
 */
#include "frame/sample_clock.h"

#include <algorithm>

#include "frame/frame_step.h"
#include "frame/sample_mapping.h"

namespace lumora::host {
namespace {

// a * b / c without overflow for the element's values (times up to centuries in nanoseconds).
uint64_t Scale(uint64_t a, uint64_t b, uint64_t c) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}

} // namespace

void SampleClock::SetRates(int sample_rate, host::FrameRate fps) {
    rate_ = sample_rate;
    fps_ = fps;
    Restart();
}

void SampleClock::Restart() {
    restart_ = true;
    base_time_ = NoTime;
    received_ = 0;
    kept_first_ = 0;
    upper_.clear();
    lower_.clear();
    next_frame_ = 0;
}

uint64_t SampleClock::SamplesTime(int64_t samples) const {
    return Scale(static_cast<uint64_t>(samples), Second, static_cast<uint64_t>(rate_));
}

int64_t SampleClock::FirstSample(int64_t k) const {
    return host::FrameFirstSample(k, rate_, fps_);
}

void SampleClock::BeginBuffer(uint64_t time, bool discont, uint64_t fallback_time) {
    if (!restart_ && discont && time != NoTime && base_time_ != NoTime) {
        // A gap or a jump of more than half a frame: the count starts over from here.
        const uint64_t expected = base_time_ + SamplesTime(received_);
        // Half a frame in nanoseconds: 8,333,333 at 60/1.
        const uint64_t slack =
            Scale(Second, static_cast<uint64_t>(fps_.den), 2 * static_cast<uint64_t>(fps_.num));
        const uint64_t distance = time > expected ? time - expected : expected - time;
        if (distance > slack) {
            Restart();
        }
    }
    // Not an else: a Restart just above sets restart_ again, so this same buffer becomes sample 0
    // and supplies the new base time.
    if (restart_) {
        restart_ = false;
        base_time_ = time != NoTime ? time : fallback_time;
    }
}

namespace {

template <typename Sample, typename Convert>
void Split(std::span<const Sample> interleaved, int channels, int upper, int lower,
           std::vector<float>& up, std::vector<float>& low, Convert convert) {
    const auto step = static_cast<size_t>(channels);
    // Whole interleaved frames only; a partial one at the end is dropped. Append divides the same
    // way, so received_ stays in step with the vectors.
    const size_t count = interleaved.size() / step;
    const size_t old = up.size();
    up.resize(old + count);
    low.resize(old + count);
    const Sample* in = interleaved.data();
    for (size_t i = 0; i < count; ++i) {
        up[old + i] = convert(in[i * step + static_cast<size_t>(upper)]);
        low[old + i] = convert(in[i * step + static_cast<size_t>(lower)]);
    }
}

} // namespace

void SampleClock::Append(std::span<const int16_t> interleaved, int channels, int upper, int lower) {
    Split(interleaved, channels, upper, lower, upper_, lower_,
          [](int16_t s) { return static_cast<float>(s) * (1.0f / 32768); });
    received_ += static_cast<int64_t>(interleaved.size() / static_cast<size_t>(channels));
}

void SampleClock::Append(std::span<const float> interleaved, int channels, int upper, int lower) {
    Split(interleaved, channels, upper, lower, upper_, lower_, [](float s) { return s; });
    received_ += static_cast<int64_t>(interleaved.size() / static_cast<size_t>(channels));
}

bool SampleClock::FrameReady(bool at_end) const {
    if (restart_ || rate_ <= 0) {
        return false;
    }
    const int64_t first = FirstSample(next_frame_);
    // At 48000 Hz and 60/1, frame 1 starts at sample 800 and needs 1312 received, or 801 at the
    // end.
    return at_end ? first < received_ : first + host::RecordSamples <= received_;
}

void SampleClock::CutWindow(std::span<float> upper, std::span<float> lower) const {
    const int64_t first = FirstSample(next_frame_);
    const auto kept = static_cast<int64_t>(upper_.size());
    for (size_t i = 0; i < upper.size() && i < lower.size(); ++i) {
        const int64_t index = first + static_cast<int64_t>(i) - kept_first_;
        const bool inside = index >= 0 && index < kept;
        upper[i] = inside ? upper_[static_cast<size_t>(index)] : 0.0f;
        lower[i] = inside ? lower_[static_cast<size_t>(index)] : 0.0f;
    }
}

void SampleClock::Forget() {
    if (rate_ <= 0) {
        return;
    }
    // The next window can start beyond what has arrived, so the drop is capped at the samples
    // held. At 48000 Hz and 60/1, with 512 samples received and frame 0 done, 512 go now and
    // kept_first_ becomes 512; a later call drops the 288 left before sample 800.
    const int64_t drop = std::min<int64_t>(FirstSample(next_frame_) - kept_first_,
                                           static_cast<int64_t>(upper_.size()));
    if (drop > 0) {
        upper_.erase(upper_.begin(), upper_.begin() + drop);
        lower_.erase(lower_.begin(), lower_.begin() + drop);
        kept_first_ += drop;
    }
}

uint64_t SampleClock::FrameTime(int64_t k) const {
    if (base_time_ == NoTime) {
        return NoTime;
    }
    // Worked out from k each time, so truncation never accumulates: at 30000/1001, frames 1, 2 and
    // 3 fall at 33,366,666, 66,733,333 and 100,100,000 ns.
    return base_time_ + Scale(static_cast<uint64_t>(k), static_cast<uint64_t>(fps_.den) * Second,
                              static_cast<uint64_t>(fps_.num));
}

uint64_t SampleClock::FrameDuration(int64_t k) const {
    // Durations differ by a nanosecond where the times round, so each frame ends exactly where the
    // next begins.
    return FrameTime(k) == NoTime ? NoTime : FrameTime(k + 1) - FrameTime(k);
}

uint64_t SampleClock::WindowWait() const {
    return rate_ > 0 ? SamplesTime(host::RecordSamples) : 0;
}

} // namespace lumora::host
