// Sound recorded from a capture device (an output's monitor or an input), kept in a ring of the
// last second or so, and the frames' view of it by the latency model of sound/audio_clock.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sound/audio_clock.h"
#include "sound/audio_device.h"
#include "sound/sound_feed.h"

namespace lumora::host {

class Capture final : public SoundFeed {
  public:
    // device: a name as SDL lists it, or empty for the default input. duration: stop after so
    // many seconds of capture. Throws HostError when the device cannot be opened.
    Capture(const std::string& device, std::optional<double> duration);

    int SampleRate() const override { return device_.SampleRate(); }
    int BlockSamples() const override { return device_.BlockSamples(); }
    std::string DeviceName() const override { return device_.Name(); }
    void Start() override { device_.Start(); }
    FrameWindow Read(double t, int64_t offset, std::span<float> upper,
                     std::span<float> lower) override;
    double TimeOf(int64_t x) override;
    bool Ended(double t) override;
    void SetPaused(bool) override {}
    void SeekBy(double) override {}
    void CheckHealthy(double t) override { device_.CheckHealthy(t); }
    void KeepBlocks() override;
    std::vector<AudioBlock> TakeBlocks() override;

  private:
    Capture(const std::string& device, std::optional<double> duration, int rate);
    void Keep(std::span<float> block, double time); // the audio thread

    std::optional<int64_t> end_; // capture index at which to stop

    std::mutex lock_; // guards everything below it but the device
    AudioClock clock_;
    std::vector<float> ring_; // interleaved stereo, RingSamples per channel
    int64_t recorded_ = 0;

    AudioDevice device_; // last: closed first, so no callback outlives the rest
};

// The sample rate asked of a capture device: its own when SDL knows it, else 48 kHz.
int CaptureRate(const std::string& device);

} // namespace lumora::host
