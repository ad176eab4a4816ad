// What the drawing loop asks of the sound, whether it is played or captured: the samples for the
// frame being drawn now, and the state of the device.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/audio_clock.h"

namespace lumora::host {

// Where a frame's samples were taken. Sample indices are the feed's own: the song's for
// playback, the count since capture began for capture.
struct FrameWindow {
    int64_t first = 0;    // the first of the frame's samples, the A/V offset included
    int64_t heard = 0;    // the sample index at the model's position X(t)
    int64_t position = 0; // X(t) itself, in play-time (see sound/audio_clock.h)
    int64_t moved = 0;    // play-time moved through the device so far
    bool running = false; // the position moves (see AudioClock::Running)
    int64_t blocks = 0;   // callbacks recorded when the position was taken
    double time = 0;      // the time asked for (steady clock, seconds)
};

class SoundFeed {
  public:
    virtual ~SoundFeed() = default;

    virtual int SampleRate() const = 0;
    // The device's buffer, in samples per channel: one callback's block.
    virtual int BlockSamples() const = 0;
    // The device's name, for the title and the messages.
    virtual std::string DeviceName() const = 0;

    // Starts the device (it opens paused).
    virtual void Start() = 0;

    // Fills upper and lower (same size) for the frame drawn at time t (steady clock, seconds),
    // offset samples later than the model's position.
    virtual FrameWindow Read(double t, int64_t offset, std::span<float> upper,
                             std::span<float> lower) = 0;

    // The time at which the model's position passes play-time x, by the callbacks recorded so
    // far.
    virtual double TimeOf(int64_t x) = 0;

    // Playback reached the end of what it plays, as heard (never when looping or capturing).
    virtual bool Ended(double t) = 0;

    virtual void SetPaused(bool paused) = 0;
    // Moves playback by seconds (nothing for capture).
    virtual void SeekBy(double seconds) = 0;

    // Throws HostError when the device went away, stopped answering, or the decoder failed.
    virtual void CheckHealthy(double t) = 0;

    // For the record of a play (player/frame_trace.h): keeps each callback's block from now on;
    // TakeBlocks answers those recorded since it was last called, in order.
    virtual void KeepBlocks() = 0;
    virtual std::vector<AudioBlock> TakeBlocks() = 0;
};

} // namespace lumora::host
