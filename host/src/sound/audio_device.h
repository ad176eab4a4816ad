// One SDL audio device, output or capture, moving 32-bit float stereo blocks through a callback
// on SDL's audio thread. It opens paused, and tells when the device went away (the sound server
// stopped) or stopped calling back (its thread is stuck in the driver).
#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sound/audio_clock.h"

namespace lumora::host {

class AudioDevice {
  public:
    // Called on the audio thread with the block (interleaved stereo) and the callback's time.
    using Callback = std::function<void(std::span<float> block, double time)>;

    // name: a device name as SDL lists it, or empty for the default. Throws HostError when the
    // device cannot be opened.
    AudioDevice(AudioDirection direction, const std::string& name, int sample_rate,
                Callback callback);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    int SampleRate() const { return spec_.freq; }
    int BlockSamples() const { return spec_.samples; }
    const std::string& Name() const { return name_; }

    void Start();

    // Throws HostError when the device went away or has not called back for a while.
    void CheckHealthy(double now);

  private:
    static void SDLCALL OnAudio(void* self, Uint8* stream, int bytes);

    AudioDirection direction_;
    std::string name_;
    Callback callback_;
    SDL_AudioSpec spec_{};
    SDL_AudioDeviceID id_ = 0;
    double started_ = 0;
    std::atomic<double> last_callback_{0};
    bool abandoned_ = false;
};

// The default device as the audio driver knows it: the name SDL lists it by, and its own sample
// rate (0 when unknown). Nothing when the driver cannot tell. Safe while devices are open.
struct DefaultAudio {
    std::string name;
    int rate = 0;
};
std::optional<DefaultAudio> DefaultAudioDevice(AudioDirection direction);

// The block size asked of a device: about 20 ms of sound, a power of two.
int BlockSamplesFor(int sample_rate);

} // namespace lumora::host
