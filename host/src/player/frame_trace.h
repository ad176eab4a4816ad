// A record of a play for tests and benchmarks, kept out of the help: each frame drawn (where its
// samples came from, a digest of the picture as shown), each key's effect in order, and the
// figures at the end. The player writes it when LUMORA_PLAY_TRACE names a file; with
// LUMORA_PLAY_STATS it writes only the figures.
//
//   start rate R block N first S end E capture 0|1 presenter NAME
//   layout output WxH picture WxH scale S at X,Y
//   audio N at A first F count C
//     (the Nth callback of the sound device, from 1: at steady-clock time A in seconds it moved
//     the block of play-time [F, F + C), see sound/audio_clock.h)
//   frame K time T first F heard H position X moved M blocks B at A peak P digest D
//     (T: seconds since the start, when the frame's samples were taken, A: that time on the
//     steady clock; B: the callbacks recorded then, each written on an audio line before this
//     line; D: 16 hex digits. A is written in full, so that X can be worked out again exactly
//     from A and the audio lines.)
//   toggle | reset | trail NAME | fullscreen 0|1 | seek SECONDS | pause | resume | shot NAME
//   summary frames F dropped D cpu_ms_per_frame C delay_ms_mean A delay_ms_max B
//     longest_frame_ms L latest_wake_ms W rate R paced 0|1
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "lumora/plugin.h"
#include "player/picture_layout.h"
#include "sound/sound_feed.h"

namespace lumora::host {

struct PlayFigures {
    int64_t frames = 0;
    int64_t dropped = 0;
    double cpu_ms_per_frame = 0;
    double delay_ms_mean = 0;
    double delay_ms_max = 0;
    double longest_frame_ms = 0; // from the end of the wait to the present returning
    double latest_wake_ms = 0;   // a paced frame's wake-up after its deadline
    double rate = 0;
    bool paced = false;
};

class FrameTrace {
  public:
    // frames: a line per frame and per key, or only the figures. An empty path writes nothing.
    FrameTrace(const std::filesystem::path& path, bool frames);
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // Whether frame lines are wanted (their digest costs a read-back of the picture).
    bool WantsFrames() const { return file_ != nullptr && frames_; }

    void Start(int rate, int block, int64_t first, int64_t end, bool capture,
               const std::string& presenter);
    void Layout(const PictureLayout& layout);
    void Frame(int64_t number, double time, const FrameWindow& window, int peak,
               std::span<const LumoraPixel> shown);
    void Audio(const AudioBlock& block);
    void Event(const std::string& what);
    void Summary(const PlayFigures& figures);

  private:
    std::FILE* file_ = nullptr;
    bool frames_ = false;
    int64_t blocks_ = 0;
};

// FNV-1a over the pixels' 24 colour bits, low byte first.
uint64_t PictureDigest(std::span<const LumoraPixel> pixels);

} // namespace lumora::host
