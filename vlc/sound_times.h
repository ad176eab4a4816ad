// When each of the filter's samples is heard, on VLC's clock (microseconds, mdate's), worked out
// from the blocks' timestamps. The samples are counted from the first block after a (re)start,
// as the sample clock counts them; each block's first sample is heard at the block's timestamp.
// A block that lands within the slack of where the blocks before it end runs straight on from
// them. One further ahead is the sound resuming after a pause, which an audio filter is not told
// of: VLC's clock stood still for the jump, and it resumed as the block arrived, so what had not
// been heard when the sound stopped (the jump before the block's arrival) is heard that much
// later, the block's samples with it. One further back (VLC's clock moved) times its samples,
// and those after, from its own timestamp. Nothing of VLC in here.
#pragma once

#include <cstdint>
#include <deque>

namespace lumora::vlc {

class SoundTimes {
  public:
    // Samples at rate; a jump of at most slack microseconds is not a jump. The count restarts.
    void SetRate(int rate, int64_t slack);
    // Sample 0 is the next block's first sample.
    void Restart() { runs_.clear(); }

    // A block of `count` samples whose first sample is sample `first` of the count, heard at
    // time, which reached the filter at arrival. Blocks come in order, each starting where the
    // one before ended.
    void Place(int64_t first, int64_t count, int64_t time, int64_t arrival);
    // When sample `sample` is heard (sample 0's time for any sample before the first block).
    // Only after a Place.
    int64_t TimeOf(int64_t sample) const;
    bool Timed() const { return !runs_.empty(); }
    // No sample before `sample` is asked for again.
    void Forget(int64_t sample);

  private:
    // A run of samples heard one after another: its first sample and that sample's time.
    struct Run {
        int64_t first;
        int64_t time;
    };
    int64_t RunTime(const Run& run, int64_t sample) const;

    int rate_ = 0;
    int64_t slack_ = 0;
    std::deque<Run> runs_;
};

} // namespace lumora::vlc
