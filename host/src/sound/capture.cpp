/*
 * Stereo blocks arriving on the audio thread go into a ring, from which the drawing thread cuts
 * the window of samples that a frame shows. Keep updates the ring, the clock and the sample count
 * under one lock, and the readers take the same lock, so a frame never sees half a block. The rate
 * is settled before the device opens, because the clock and the device both need it.
 */
#include "sound/capture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace lumora::host {

namespace {

// Must stay a power of two: the ring index is made by masking with RingSamples - 1.
constexpr int64_t RingSamples = 1 << 16; // per channel: 1.4 s at 48 kHz
constexpr int DefaultCaptureRate = 48000;

} // namespace

int CaptureRate(const std::string& device) {
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        SDL_AudioSpec format{};
        // A listed device with a rate below 8000, or unknown, does not end the search; the default
        // rate is the last resort.
        if (name != nullptr && device == name && SDL_GetAudioDeviceSpec(i, 1, &format) == 0 &&
            format.freq >= 8000) {
            return format.freq;
        }
    }
    if (device.empty()) {
        const std::optional<DefaultAudio> input = DefaultAudioDevice(AudioDirection::Capture);
        if (input && input->rate >= 8000) {
            return input->rate;
        }
    }
    return DefaultCaptureRate;
}

Capture::Capture(const std::string& device, std::optional<double> duration)
    : Capture(device, duration, CaptureRate(device)) {}

Capture::Capture(const std::string& device, std::optional<double> duration, int rate)
    : clock_(AudioDirection::Capture, rate), ring_(static_cast<size_t>(2 * RingSamples), 0.0F),
      device_(AudioDirection::Capture, device, rate,
              [this](std::span<float> block, double time) { Keep(block, time); }) {
    if (duration) {
        // Counted at the rate the device opened with: 2.5 s at 48000 gives 120000.
        end_ = std::llround(*duration * SampleRate());
    }
}

void Capture::Keep(std::span<float> block, double time) {
    const auto n = static_cast<int64_t>(block.size() / 2);
    std::lock_guard hold(lock_);
    for (int64_t i = 0; i < n; ++i) {
        // Sample 65537 masks to 1 and so lands in floats 2 and 3.
        const auto at = static_cast<size_t>(2 * ((recorded_ + i) & (RingSamples - 1)));
        ring_[at] = block[static_cast<size_t>(2 * i)];
        ring_[at + 1] = block[static_cast<size_t>(2 * i + 1)];
    }
    // The block starts at the old count, so the clock gets it before recorded_ advances.
    clock_.Record({time, recorded_, n});
    recorded_ += n;
}

FrameWindow Capture::Read(double t, int64_t offset, std::span<float> upper,
                          std::span<float> lower) {
    const auto count = static_cast<int64_t>(upper.size());
    std::lock_guard hold(lock_);
    FrameWindow window;
    window.position = clock_.PositionAt(t);
    window.heard = window.position;
    window.moved = recorded_;
    window.running = clock_.Running();
    window.blocks = clock_.Blocks();
    window.time = t;
    // The window ends at X(t): only what was recorded (and is still in the ring) can be shown.
    window.first = std::min(window.heard + offset, recorded_) - count;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = window.first + i;
        // After 70000 samples, indices 4464 to 69999 are still held; others, negative ones
        // included, read as silence.
        const bool kept = at >= 0 && at >= recorded_ - RingSamples && at < recorded_;
        const auto slot = static_cast<size_t>(2 * (at & (RingSamples - 1)));
        upper[static_cast<size_t>(i)] = kept ? ring_[slot] : 0.0F;
        lower[static_cast<size_t>(i)] = kept ? ring_[slot + 1] : 0.0F;
    }
    return window;
}

double Capture::TimeOf(int64_t x) {
    std::lock_guard hold(lock_);
    return clock_.TimeOf(x);
}

bool Capture::Ended(double t) {
    if (!end_) {
        return false;
    }
    std::lock_guard hold(lock_);
    // Peek leaves the clock's floor alone, so asking here cannot shift the next frame's position.
    return clock_.Peek(t) >= *end_;
}

void Capture::KeepBlocks() {
    std::lock_guard hold(lock_);
    clock_.KeepLog();
}

std::vector<AudioBlock> Capture::TakeBlocks() {
    std::lock_guard hold(lock_);
    return clock_.TakeLog();
}

} // namespace lumora::host
