// The drawing side of the module: a thread of its own that takes the filter's copies of the
// sound, counts its samples as lumora render does (frame k draws the RecordSamples samples per
// trace from host::FrameFirstSample(k) on, counted from the first block after a (re)start), draws
// each frame with the frame driver on a private copy of the Lumora module, and hands the picture
// to VLC's video output just before the sound of its first sample is heard (SoundTimes), stamped
// with that time. A picture once handed over stays in the video output's queue (VLC 3 exports no
// way to take it back), so none is handed over earlier than HandOverLead before its time. A frame
// whose time has passed by more than a frame is drawn (the show goes on) but not handed over.
//
// VLC tells an audio filter nothing of a pause, but its blocks stop coming: while none comes for
// a few blocks' time, the frame waiting to be handed over waits too, and the next block, whose
// timestamp jumps by the pause, gives it and the frames after it their times again.
//
// Feed, Flush and Drain come from VLC's audio thread and never wait for the drawing: they copy
// or set a flag under a lock that the drawing thread holds only to take or give back its work.
#pragma once

#include <vlc_common.h>
#include <vlc_vout.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "frame/frame_driver.h"
#include "frame/frame_rate.h"
#include "frame/sample_clock.h"
#include "frame/trail.h"
#include "module/module_loader.h"
#include "sound_times.h"

namespace lumora::vlc {

// What the options ask for.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    host::FrameRate fps;
};

class Visualizer {
  public:
    // Draws on vout (which the caller keeps until the visualizer is gone) from sound at rate with
    // `channels` interleaved channels, of which upper and lower feed the traces. log: the object
    // messages go to.
    Visualizer(vlc_object_t* log, vout_thread_t* vout, std::unique_ptr<host::PluginModule> module,
               const host::ShowSettings& show, const Picture& picture, int rate, int channels,
               int upper, int lower);
    // Stops the drawing thread; nothing is handed over after.
    ~Visualizer();
    Visualizer(const Visualizer&) = delete;
    Visualizer& operator=(const Visualizer&) = delete;

    // The audio thread: a copy of a block's two traced channels, its first sample heard at time.
    void Feed(const float* interleaved, size_t frames, int64_t time);
    // The sound jumps (a seek, a stop): what was not drawn is dropped and the count restarts at
    // the next block.
    void Flush();
    // The sound ends: every frame whose first sample arrived is drawn, silence past the end.
    void Drain();

  private:
    struct Block {
        int64_t time = 0;
        int64_t arrival = 0;        // when the filter had it (mdate)
        std::vector<float> samples; // upper, lower, upper, ...
    };

    void Run();
    void Restart();
    void Take(const Block& block);
    void DrawNext();
    void HandOver();

    vlc_object_t* log_;
    vout_thread_t* vout_;
    const std::unique_ptr<host::PluginModule> module_;
    const host::ShowSettings show_;
    const Picture picture_;
    const int rate_;
    const int channels_;
    const int upper_;
    const int lower_;
    const int64_t frame_us_; // one frame's duration, rounded down

    // Between the audio thread and the drawing thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Block> queue_;
    size_t queued_ = 0; // samples per trace in queue_
    bool flush_ = false;
    bool drain_ = false;
    bool stop_ = false;

    // The drawing thread's own.
    host::SampleClock clock_;
    SoundTimes times_;
    host::FrameDriver driver_;
    host::FrameTrail trail_;
    std::vector<LumoraPixel> buffer_;
    std::vector<float> upper_window_;
    std::vector<float> lower_window_;
    bool pending_ = false;      // buffer_ holds a frame not yet handed over, due at pending_time_
    int64_t pending_first_ = 0; // its first sample
    int64_t pending_time_ = 0;
    int64_t last_arrival_ = 0; // when the newest block taken reached the filter
    int64_t stall_ = 0;        // no block for this long: the sound stands still
    uint64_t late_ = 0;

    std::thread thread_;
};

} // namespace lumora::vlc
