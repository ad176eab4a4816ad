// Where a source's sound lies on OBS's clock, worked out from its blocks as libobs works it out
// when it mixes them, so that a frame draws what viewers hear at its time.
//
// A source stamps its sound on a clock of its own: a capture with OBS's clock (os_gettime_ns),
// a media source with a timeline that starts near 0 when the media starts and may jump back or
// ahead when it loops, seeks or restarts. libobs takes a stamp within MaxStampGap of its clock as
// OBS's time itself; any other is moved by the distance between the clock and the stamp when its
// source's first block arrived, measured again whenever the stamps jump by more than MaxStampGap
// from where the last block ended. A block that starts within SmoothingGap of where the last one
// ended is played straight after it. Then the source's sync offset (Advanced Audio Properties)
// moves it on. The audio capture callback hands on the source's own stamps, so the source does
// all this again here.
#pragma once

#include <cstdint>

namespace lumora::obs {

// libobs's thresholds for stamps: MAX_TS_VAR and TS_SMOOTHING_THRESHOLD of its sources.
inline constexpr uint64_t MaxStampGap = 2'000'000'000;
inline constexpr uint64_t SmoothingGap = 70'000'000;

class SoundClock {
  public:
    // The time on OBS's clock of the first sample of a block stamped stamp_ns, of frames samples
    // at rate, that arrived at now_ns (OBS's clock), with the source's sync offset in
    // nanoseconds. One source's blocks in the order they came.
    uint64_t Place(uint64_t stamp_ns, uint64_t frames, uint32_t rate, uint64_t now_ns,
                   int64_t sync_offset_ns);

    // Whether the last Place timed the source anew from the arrival time given (its first block,
    // or a jump): libobs read the clock for that a moment before, and keeps where it put the
    // block as the start of the source's sound (obs_source_get_audio_timestamp).
    bool TimedFromArrival() const { return timed_from_arrival_; }
    // After such a Place: the block lies at start_ns instead (libobs's own reading), as does the
    // timing of what follows. A start further than SmoothingGap from the block's time is not
    // libobs's reading of this block (the mix moved on meanwhile) and changes nothing. Answers
    // the block's time.
    uint64_t Retime(uint64_t start_ns);

    // Whether the last Place started a run of blocks anew (libobs placed the block by its time
    // rather than straight after the sound it held).
    bool StartedRun() const { return run_samples_ == last_frames_; }
    // The run of blocks lies shift_ns later (earlier when negative) than placed: where libobs's
    // mix actually plays it. Blocks that follow it are placed after it; a block placed anew is
    // placed by its own time as before.
    void ShiftRun(int64_t shift_ns) {
        run_start_ += static_cast<uint64_t>(shift_ns);
        last_placed_ += static_cast<uint64_t>(shift_ns);
    }

    // Forgets the source's timing (another source is chosen).
    void Reset() { *this = SoundClock(); }

  private:
    bool timing_set_ = false;
    // OBS's clock minus the source's stamps (modulo 2^64, as libobs keeps it).
    uint64_t adjust_ = 0;
    // Where the last block ended, in the source's stamps and on OBS's clock (0: no block yet).
    uint64_t next_stamp_ = 0;
    uint64_t next_time_ = 0;
    int64_t last_offset_ = 0;
    // The run of blocks played one after another: where its first sample was placed (the sync
    // offset with it), and the samples in it so far.
    uint64_t run_start_ = 0;
    uint64_t run_samples_ = 0;
    uint64_t last_frames_ = 0;
    bool has_run_ = false;
    bool timed_from_arrival_ = false;
    uint64_t last_placed_ = 0;
};

} // namespace lumora::obs
