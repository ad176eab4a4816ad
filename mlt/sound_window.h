// The samples a clip frame draws, placed as lumora render places them. MLT hands frame k the
// sound from its own first sample, SoundStart(k) = round(k x rate / fps) with the rate a float,
// and render draws frame k from FrameFirstSample(k) = floor(k x rate x den / num): at 30000/1001
// fps the two differ by a sample or two in most frames, and then render's window begins in the
// end of frame k - 1's sound. So the filter keeps the last samples of every frame it sees, and
// frame k's window takes them when frame k - 1 came before it (as it does when frames come in
// order); a frame whose predecessor it has not seen begins its window at its own first sample.
// Past the end of a frame's sound (a rate of fewer than RecordSamples samples a frame) the
// window holds silence. The windows of the last frames are kept too: a show a few frames behind
// (the frames between went to other threads) draws them before its own.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

#include "frame/sample_mapping.h"

namespace lumora::mlt {

struct TraceWindow {
    std::array<float, host::RecordSamples> upper{};
    std::array<float, host::RecordSamples> lower{};
};

// Shared by every thread of one filter, under its own lock.
class SoundLog {
  public:
    // The most samples before its own sound that a frame's window reaches.
    static constexpr int Lead = 8;
    // How many frames' ends are kept (frames drawn at once on several threads, and a few more).
    static constexpr int Frames = 64;

    // Frame k's sound, the two traced channels, from sample start of the clip's sound on (MLT's
    // place); kept for frame k + 1. Answers frame k's window, which begins at sample first
    // (render's), and whether it is exactly render's (false: its predecessor's end was not seen,
    // and the window begins at start).
    bool Window(int64_t k, int64_t start, int64_t first, std::span<const float> upper,
                std::span<const float> lower, TraceWindow& window);
    // Frame k's window, when it is still kept.
    bool Kept(int64_t k, TraceWindow& window);

  private:
    struct End {
        int64_t frame = -1;
        int64_t end = 0; // the sample after the frame's last
        int count = 0;   // samples held, up to Lead
        std::array<float, Lead> upper{};
        std::array<float, Lead> lower{};
        TraceWindow window;
    };

    std::mutex mutex_;
    std::array<End, Frames> ends_{};
};

} // namespace lumora::mlt
