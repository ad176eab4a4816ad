#include "stream/capture_input.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "audio/drift_resampler.h"
#include "base/host_error.h"
#include "base/interrupt.h"
#include "sound/audio_device.h"
#include "sound/default_monitor.h"
#include "sound/sdl_session.h"

namespace lumora::host {

namespace {

// A minute of sound at most waits in the queue; older samples are let go.
constexpr size_t MostQueuedSeconds = 60;
// How long Read waits for samples before it says the device went quiet.
constexpr auto SilentDevice = std::chrono::seconds(5);
// The sound kept queued against the drift of the device's clock from the show's
// (audio/drift_resampler.h).
constexpr double TargetSeconds = 0.5;

std::string DeviceName(const std::string& device) {
    if (device.empty()) {
        try {
            return DefaultOutputMonitor().description;
        } catch (const HostError& e) {
            throw HostError(std::string("cannot find the default output's monitor: ") + e.what() +
                            "; name a source from `lumora devices`, or --capture mic");
        }
    }
    return device == "mic" ? std::string() : device;
}

class CaptureInput final : public StreamInput {
  public:
    CaptureInput(const std::string& device, const InputContext& context)
        : sdl_(true), name_(DeviceName(device)),
          most_(2 * MostQueuedSeconds * static_cast<size_t>(context.sample_rate)),
          drift_(context.sample_rate, context.sample_rate, TargetSeconds, "capture"),
          device_(AudioDirection::Capture, name_, context.sample_rate,
                  [this](std::span<float> block, double) { Keep(block); }) {
        device_.Start();
    }

    // All or nothing: samples are handed over only once the queue holds the whole request, so the
    // result is the full stereo.size() / 2 pairs or an exception. The lock is released while
    // waiting, which lets Keep add samples.
    size_t Read(std::span<float> stereo) override {
        std::unique_lock hold(lock_);
        if (!arrived_.wait_for(hold, SilentDevice, [&] {
                return queue_.size() >= stereo.size() || InterruptRequested();
            })) {
            throw HostError("the capture device " + device_.Name() + " stopped sending sound");
        }
        // The wait also ends on an interrupt, when the queue may hold fewer samples than the copy
        // below would take.
        if (InterruptRequested()) {
            ThrowIfInterrupted();
        }
        std::copy_n(queue_.begin(), stereo.size(), stereo.begin());
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(stereo.size()));
        return stereo.size() / 2;
    }

    std::optional<InputTags> Tags() override {
        if (told_) {
            return std::nullopt;
        }
        told_ = true;
        return InputTags{device_.Name().empty() ? "capture" : device_.Name(), ""};
    }

    std::optional<DriftState> Drift() const override {
        std::lock_guard hold(lock_);
        return drift_.State();
    }

  private:
    void Keep(std::span<float> block) { // the audio thread
        {
            std::lock_guard hold(lock_);
            in_upper_.resize(block.size() / 2);
            in_lower_.resize(block.size() / 2);
            for (size_t i = 0; i < in_upper_.size(); ++i) {
                in_upper_[i] = block[2 * i];
                in_lower_[i] = block[2 * i + 1];
            }
            try {
                drift_.Convert(in_upper_, in_lower_, static_cast<int64_t>(queue_.size() / 2),
                               upper_, lower_);
            } catch (const HostError&) {
                // Nothing may leave the audio thread: a block the resampler refused is let go,
                // and Read tells the device silent if none comes.
                return;
            }
            for (size_t i = 0; i < upper_.size(); ++i) {
                queue_.push_back(upper_[i]);
                queue_.push_back(lower_[i]);
            }
            if (queue_.size() > most_) {
                queue_.erase(queue_.begin(),
                             queue_.begin() + static_cast<ptrdiff_t>(queue_.size() - most_));
            }
        }
        arrived_.notify_one();
    }

    SdlAudio sdl_;
    std::string name_;
    size_t most_;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<float> queue_;
    DriftResampler drift_;
    std::vector<float> in_upper_, in_lower_, upper_, lower_;
    bool told_ = false;
    AudioDevice device_; // last: closed first, so no callback outlives the rest
};

} // namespace

std::unique_ptr<StreamInput> OpenCaptureInput(const std::string& device,
                                              const InputContext& context) {
    return std::make_unique<CaptureInput>(device, context);
}

} // namespace lumora::host
