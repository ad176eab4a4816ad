#include "sound_clock.h"

namespace lumora::obs {

namespace {

uint64_t Distance(uint64_t a, uint64_t b) {
    return a < b ? b - a : a - b;
}

// The length of frames samples at rate, rounded down to the nanosecond as libobs rounds it.
uint64_t Duration(uint64_t frames, uint32_t rate) {
    return rate == 0 ? 0 : frames / rate * 1'000'000'000 + frames % rate * 1'000'000'000 / rate;
}

// The time from a run's first sample to its sample count, rounded up to the nanosecond.
uint64_t Span(uint64_t count, uint32_t rate) {
    return rate == 0
               ? 0
               : count / rate * 1'000'000'000 + (count % rate * 1'000'000'000 + rate - 1) / rate;
}

} // namespace

uint64_t SoundClock::Place(uint64_t stamp_ns, uint64_t frames, uint32_t rate, uint64_t now_ns,
                           int64_t sync_offset_ns) {
    uint64_t stamp = stamp_ns;
    timed_from_arrival_ = false;
    // A stamp near OBS's clock is OBS's time.
    const bool direct = Distance(stamp, now_ns) < MaxStampGap;
    if (direct) {
        adjust_ = 0;
        timing_set_ = true;
    }
    if (!timing_set_) {
        adjust_ = now_ns - stamp;
        timing_set_ = true;
        timed_from_arrival_ = true;
    } else if (next_stamp_ != 0) {
        const uint64_t gap = Distance(next_stamp_, stamp);
        if (gap > MaxStampGap && !direct) {
            // A jump (a seek, a loop, a restart): timed again from now, the sound held so far
            // dropped, the block starting the sound anew at now.
            adjust_ = now_ns - stamp;
            next_time_ = now_ns;
            run_start_ = now_ns;
            run_samples_ = 0;
            has_run_ = true;
            timed_from_arrival_ = true;
        } else if (gap < SmoothingGap) {
            stamp = next_stamp_;
        }
    }
    next_stamp_ = stamp + Duration(frames, rate);
    uint64_t time = stamp + adjust_;

    // Whether the block follows the sound held (and so its time is where that ends).
    bool follows = false;
    if (next_time_ == time) {
        follows = true;
    } else if (next_time_ != 0) {
        const uint64_t gap = Distance(next_time_, time);
        if (gap < SmoothingGap) {
            follows = true;
        } else if (gap > MaxStampGap) {
            adjust_ = now_ns - stamp_ns;
            time = stamp_ns + adjust_;
        }
    }
    next_time_ = next_stamp_ + adjust_;
    // A new sync offset places the block anew, unless the offset was 0 before.
    if (sync_offset_ns != last_offset_) {
        if (last_offset_ != 0) {
            follows = false;
        }
        last_offset_ = sync_offset_ns;
    }
    if (!follows || !has_run_) {
        run_start_ = time + static_cast<uint64_t>(sync_offset_ns);
        run_samples_ = 0;
        has_run_ = true;
    }
    // Samples that follow are played one after another from where the run was placed, so they
    // are timed by their count (to the first whole nanosecond not before each).
    const uint64_t placed = run_start_ + Span(run_samples_, rate);
    run_samples_ += frames;
    last_frames_ = frames;
    last_placed_ = placed;
    return placed;
}

uint64_t SoundClock::Retime(uint64_t start_ns) {
    if (!timed_from_arrival_ || Distance(start_ns, last_placed_) >= SmoothingGap) {
        return last_placed_;
    }
    const uint64_t shift = start_ns - last_placed_; // modulo 2^64: earlier or later
    adjust_ += shift;
    next_time_ += shift;
    run_start_ += shift;
    last_placed_ = start_ns;
    timed_from_arrival_ = false;
    return start_ns;
}

} // namespace lumora::obs
