// Sound from a producer whose clock runs apart from its reader's (an internet radio station's
// sender, a capture device): the producer's blocks are resampled to the reader's rate on their
// way into the buffer between the two, and the resampling ratio is nudged, within
// DriftMostPpm, so that the buffer holds about its target however far the clocks disagree. Over
// a week 200 ppm is two minutes of sound; absorbed as a ratio of 1.0002 it is a pitch change of
// a third of a cent, heard by no one, with no sample dropped or repeated and no gap. Dropping or
// repeating samples where the sound is quiet would cost less but needs quiet, which a station of
// dance music or a continuous tone never has.
//
// The ratio follows the buffer's fill, averaged over DriftAverageSeconds of the producer's sound
// (a network's bursts and the packets' sizes even out; the average starts at the target, so no
// nudge is made before the fill is known), in proportion to how far it is off its target: the
// whole DriftMostPpm when the buffer is empty, or as full again. So a producer E ppm apart holds
// the fill target * E / DriftMostPpm off the target (a station's 2 s, 200 ppm: 0.2 s; a device's
// 0.5 s: 0.05 s), and any producer within DriftMostPpm, fast or slow, is absorbed without the
// buffer running dry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SwrContext;

namespace lumora::host {

inline constexpr double DriftMostPpm = 2000;
inline constexpr double DriftAverageSeconds = 10;

// What the resampler steers by and what it does: the buffer's fill averaged as above, in seconds,
// and the ratio's nudge in parts per million (positive stretches: more samples out).
struct DriftState {
    double held_seconds = 0;
    double ppm = 0;
};

class DriftResampler {
  public:
    // from: the producer's rate, to: the reader's; target: seconds of sound the buffer should
    // hold. Throws HostError (naming `doing`) when the resampler cannot be made.
    DriftResampler(int from, int to, double target, const std::string& doing);
    ~DriftResampler();
    DriftResampler(const DriftResampler&) = delete;
    DriftResampler& operator=(const DriftResampler&) = delete;

    // One block of both channels at the producer's rate into upper and lower at the reader's;
    // held: the samples (at the reader's rate) in the buffer before this block goes in.
    void Convert(const std::vector<float>& in_upper, const std::vector<float>& in_lower,
                 int64_t held, std::vector<float>& upper, std::vector<float>& lower);

    // As of the last block.
    DriftState State() const { return {average_ / to_, ppm_}; }

  private:
    SwrContext* resampler_ = nullptr;
    int from_;
    int to_;
    double target_;  // in samples at the reader's rate
    double average_; // the fill, averaged, in samples
    double ppm_ = 0;
    std::string doing_;
};

} // namespace lumora::host
