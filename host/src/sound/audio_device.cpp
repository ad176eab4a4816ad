#include "sound/audio_device.h"

#include <string_view>

#include "base/host_error.h"
#include "sound/default_monitor.h"
#include "sound/sdl_session.h"
#include "sound/steady_clock.h"

namespace lumora::host {

namespace {

// A device that has not called back for this long is taken as stuck.
constexpr double SilentDeviceSeconds = 3.0;

const char* Kind(AudioDirection direction) {
    return direction == AudioDirection::Playback ? "audio output" : "capture device";
}

} // namespace

int BlockSamplesFor(int sample_rate) {
    int samples = 256;
    // Doubling stops at the first power of two that covers 20 ms: 48000 / 50 = 960 gives 1024,
    // while 8000 / 50 = 160 stays at 256. The cap of 8192 also keeps the result within the Uint16
    // of the SDL spec.
    while (samples < sample_rate / 50 && samples < 8192) {
        samples *= 2;
    }
    return samples;
}

std::optional<DefaultAudio> DefaultAudioDevice(AudioDirection direction) {
    const bool capture = direction == AudioDirection::Capture;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::string_view(driver) == "pulseaudio") {
        // SDL's PulseAudio driver frees and replaces the default device's name on its own thread,
        // with no lock, whenever a device changes, as one does when a stream starts on it: read
        // from here, that name can be gone. The server answers instead.
        try {
            ServerDevice device = DefaultServerDevice(capture);
            return DefaultAudio{std::move(device.description), device.rate};
        } catch (const HostError&) {
            return std::nullopt;
        }
    }
    char* name = nullptr;
    SDL_AudioSpec format{};
    std::optional<DefaultAudio> device;
    if (SDL_GetDefaultAudioInfo(&name, &format, capture ? 1 : 0) == 0 && name != nullptr) {
        device = DefaultAudio{name, format.freq};
    }
    SDL_free(name);
    return device;
}

AudioDevice::AudioDevice(AudioDirection direction, const std::string& name, int sample_rate,
                         Callback callback)
    : direction_(direction), callback_(std::move(callback)) {
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(BlockSamplesFor(sample_rate));
    want.callback = &AudioDevice::OnAudio;
    want.userdata = this;
    const bool capture = direction == AudioDirection::Capture;
    {
        const QuietStderr quiet;
        // SDL converts rate, format and channels; only the block size may differ from the asked.
        id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), capture ? 1 : 0, &want,
                                  &spec_, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    }
    if (id_ == 0) {
        throw HostError(std::string("no ") + Kind(direction) +
                        (name.empty() ? "" : " '" + name + "'") + ": " + SdlError() +
                        (capture && !name.empty() ? " (`lumora devices` lists the names)" : ""));
    }
    if (name.empty()) {
        const std::optional<DefaultAudio> device = DefaultAudioDevice(direction);
        name_ = device ? device->name : capture ? "default input" : "default output";
    } else {
        name_ = name;
    }
}

AudioDevice::~AudioDevice() {
    // Closing waits for the audio thread, which a stuck driver never lets go.
    if (!abandoned_) {
        SDL_CloseAudioDevice(id_);
    }
}

void AudioDevice::Start() {
    // Noted before unpausing, so a device that never calls back is timed from here.
    started_ = SteadySeconds();
    SDL_PauseAudioDevice(id_, 0);
}

void AudioDevice::CheckHealthy(double now) {
    // A paused device reports SDL_AUDIO_PAUSED, so this does not fire before Start.
    if (SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) {
        throw HostError("the " + std::string(Kind(direction_)) + " '" + name_ +
                        "' went away (the sound server stopped?)");
    }
    const double last = last_callback_.load(std::memory_order_relaxed);
    // `now` must come from the clock of SteadySeconds. Until the first callback the wait counts
    // from Start; before Start, started_ is 0 and nothing is judged.
    if (started_ > 0 && now - (last > 0 ? last : started_) > SilentDeviceSeconds) {
        abandoned_ = true;
        SdlAudio::Abandon();
        throw HostError("the " + std::string(Kind(direction_)) + " '" + name_ +
                        "' stopped answering (the sound server hangs?)");
    }
}

void SDLCALL AudioDevice::OnAudio(void* self, Uint8* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const double now = SteadySeconds();
    device->last_callback_.store(now, std::memory_order_relaxed);
    // SDL counts bytes: 1024 stereo frames arrive as 8192 bytes, or 2048 floats.
    const std::span<float> block(reinterpret_cast<float*>(stream),
                                 static_cast<size_t>(bytes) / sizeof(float));
    device->callback_(block, now);
}

} // namespace lumora::host
