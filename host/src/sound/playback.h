// A song played through the default output, and the frames' view of it: the samples being heard
// now, by the latency model of sound/audio_clock.h.
//
// The audio thread decodes the song from one source; the drawing thread reads each frame's
// samples from a second source of the same song, so neither waits for the other's decoding.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "sound/audio_clock.h"
#include "sound/audio_device.h"
#include "sound/song_map.h"
#include "sound/sound_feed.h"

namespace lumora::host {

class Playback final : public SoundFeed {
  public:
    // heard: the source the audio thread decodes; shown: the source the frames read. Both are the
    // same song. Throws HostError when the output cannot be opened or the span is empty.
    Playback(std::unique_ptr<AudioSource> heard, std::unique_ptr<AudioSource> shown, PlaySpan span);

    int SampleRate() const override { return device_.SampleRate(); }
    int BlockSamples() const override { return device_.BlockSamples(); }
    std::string DeviceName() const override { return device_.Name(); }
    void Start() override { device_.Start(); }
    FrameWindow Read(double t, int64_t offset, std::span<float> upper,
                     std::span<float> lower) override;
    double TimeOf(int64_t x) override;
    bool Ended(double t) override;
    void SetPaused(bool paused) override;
    void SeekBy(double seconds) override;
    void CheckHealthy(double t) override;
    void KeepBlocks() override;
    std::vector<AudioBlock> TakeBlocks() override;

  private:
    void Fill(std::span<float> block, double time); // the audio thread

    std::unique_ptr<AudioSource> heard_;
    std::unique_ptr<AudioSource> shown_;

    std::mutex lock_; // guards everything below it but the device
    AudioClock clock_;
    SongMap map_;                 // its span never changes: read by the audio thread unlocked
    int64_t next_song_ = 0;       // the song sample the next block starts with
    std::optional<int64_t> seek_; // where the next block starts instead
    bool paused_ = false;
    std::exception_ptr error_;
    std::vector<float> upper_; // the audio thread's decoding buffers
    std::vector<float> lower_;

    AudioDevice device_; // last: closed first, so no callback outlives the rest
};

} // namespace lumora::host
