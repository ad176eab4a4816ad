#include "audio_binding.h"

#include <util/platform.h>

#include "trace_planes.h"

namespace lumora::obs {

namespace {

// The samples of a mixing step compared with those held: enough to tell music apart, few enough
// to be held already when the step takes them as they come.
constexpr size_t MatchedSamples = 256;
// A shift of the sound this small is libobs's rounding to its own samples: two samples at 48 kHz.
constexpr uint64_t RoundingNs = 41'667;

} // namespace

AudioBinding::AudioBinding(obs_source_t* owner, SampleRing& ring) : owner_(owner), ring_(ring) {
    obs_add_raw_audio_callback(0, nullptr, Mixed, this);
    signal_handler_t* signals = obs_get_signal_handler();
    signal_handler_connect(signals, "source_create", SourceCreated, this);
    signal_handler_connect(signals, "source_remove", SourceGone, this);
    signal_handler_connect(signals, "source_destroy", SourceGone, this);
    signal_handler_connect(signals, "source_rename", SourceRenamed, this);
}

AudioBinding::~AudioBinding() {
    // First: a mixing step that runs holds libobs's lock of its outputs, which this waits for.
    obs_remove_raw_audio_callback(0, Mixed, this);
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        Unbind();
    }
    signal_handler_t* signals = obs_get_signal_handler();
    if (signals != nullptr) {
        signal_handler_disconnect(signals, "source_create", SourceCreated, this);
        signal_handler_disconnect(signals, "source_remove", SourceGone, this);
        signal_handler_disconnect(signals, "source_destroy", SourceGone, this);
        signal_handler_disconnect(signals, "source_rename", SourceRenamed, this);
    }
}

void AudioBinding::Choose(const std::string& name) {
    obs_source_t* found = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (closing_ || (name == name_ && bound_ != nullptr)) {
            return;
        }
        Unbind();
        name_ = name;
        found = name_.empty() ? nullptr : obs_get_source_by_name(name_.c_str());
        if (found != nullptr && !obs_source_removed(found)) {
            Bind(found);
        }
    }
    // Outside the lock: the last reference destroys the source, whose source_destroy signal
    // takes the lock.
    if (found != nullptr) {
        obs_source_release(found);
    }
}

void AudioBinding::Bind(obs_source_t* source) {
    if (source == owner_ || (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) == 0) {
        return;
    }
    obs_audio_info audio{};
    if (!obs_get_audio_info(&audio)) {
        return;
    }
    rate_.store(audio.samples_per_sec, std::memory_order_relaxed);
    channels_.store(get_audio_channels(audio.speakers), std::memory_order_relaxed);
    {
        const std::lock_guard timing(timing_mutex_);
        ring_.Clear();
        clock_.Reset();
        mixed_ = source;
        mixed_front_ = 0;
        mixed_end_ = 0;
    }
    weak_ = obs_source_get_weak_source(source);
    bound_ = source;
    obs_source_add_audio_capture_callback(source, Capture, this);
}

void AudioBinding::Unbind() {
    if (bound_ == nullptr) {
        return;
    }
    // After this returns the callback no longer runs (OBS takes the source's callback mutex).
    obs_source_remove_audio_capture_callback(bound_, Capture, this);
    obs_weak_source_release(weak_);
    weak_ = nullptr;
    bound_ = nullptr;
    const std::lock_guard timing(timing_mutex_);
    mixed_ = nullptr;
    ring_.Clear();
}

bool AudioBinding::IsBound(obs_source_t* source) const {
    return weak_ != nullptr && source != nullptr &&
           obs_weak_source_references_source(weak_, source);
}

void AudioBinding::Capture(void* param, obs_source_t* source, const struct audio_data* data,
                           bool muted) {
    auto* self = static_cast<AudioBinding*>(param);
    const size_t channels = self->channels_.load(std::memory_order_relaxed);
    if (data == nullptr) {
        return;
    }
    // libobs calls this as soon as it has placed the block for mixing, on the same thread.
    const uint32_t rate = self->rate_.load(std::memory_order_relaxed);
    const std::lock_guard timing(self->timing_mutex_);
    uint64_t time = self->clock_.Place(data->timestamp, data->frames, rate, os_gettime_ns(),
                                       obs_source_get_sync_offset(source));
    if (self->clock_.TimedFromArrival()) {
        // libobs started the sound anew at its own reading of the clock, which may lie well
        // before this one on a loaded machine: where it put the block is the sound's start.
        time = self->clock_.Retime(obs_source_get_audio_timestamp(source));
    }
    if (self->clock_.StartedRun()) {
        ++self->runs_;
    }
    const TracePlanes planes = PlanesOf(data->data, channels, muted);
    self->ring_.Write(planes.upper, planes.lower, data->frames, time, rate);
}

void AudioBinding::Mixed(void* param, size_t /*mix*/, struct audio_data* data) {
    auto* self = static_cast<AudioBinding*>(param);
    const std::lock_guard timing(self->timing_mutex_);
    obs_source_t* source = self->mixed_;
    const uint32_t rate = self->rate_.load(std::memory_order_relaxed);
    if (source == nullptr || data == nullptr || rate == 0) {
        return;
    }
    // The step mixed [timestamp, timestamp + frames); after it, the source's sound starts where
    // the step ended when libobs took the step's samples from it.
    const uint64_t frames = data->frames;
    const uint64_t step_end =
        data->timestamp + frames / rate * 1'000'000'000 + frames % rate * 1'000'000'000 / rate;
    const uint64_t front = obs_source_get_audio_timestamp(source);
    if (front == 0 && self->mixed_front_ != 0 && self->mixed_end_ != 0) {
        // libobs let the sound go as stopped (it stayed short of a step for two steps): what it
        // held beyond the last step that mixed it is never heard.
        if (const auto stopped = self->ring_.PositionAt(self->mixed_end_)) {
            self->ring_.Stop(*stopped);
        }
        self->mixed_end_ = 0;
    }
    const bool from_start = self->mixed_front_ == data->timestamp;
    const bool same_runs = self->runs_seen_ == self->runs_;
    self->mixed_front_ = front;
    self->runs_seen_ = self->runs_;
    // A step that took a whole step of the sound, up to its end.
    const uint64_t apart = front > step_end ? front - step_end : step_end - front;
    const bool took = apart <= 2 && !obs_source_audio_pending(source);
    if (took) {
        self->mixed_end_ = step_end;
    }
    // Only a step that began with the source's sound where the last one left it, took a whole
    // step of it, and saw no block placed anew meanwhile: the first sample it took lies at the
    // step's start. (A step whose sound was placed anew starts it inside the step, at a point
    // that libobs rounds to its own samples.)
    if (!from_start || !same_runs || !took) {
        return;
    }
    obs_source_audio_mix mix{};
    obs_source_get_audio_mix(source, &mix);
    const size_t channels = self->channels_.load(std::memory_order_relaxed);
    const TracePlanes planes =
        PlanesOf(reinterpret_cast<const uint8_t* const*>(mix.output[0].data), channels, false);
    const auto near = self->ring_.PositionAt(data->timestamp);
    if (planes.upper == nullptr || !near) {
        return;
    }
    const auto first = self->ring_.Find(planes.upper, planes.lower, MatchedSamples,
                                        obs_source_get_volume(source), *near);
    const auto time = first ? self->ring_.TimeOf(*first) : std::nullopt;
    if (!time) {
        return;
    }
    // Within a few samples: libobs's rounding to its own samples, left as it is.
    const auto shift = static_cast<int64_t>(data->timestamp - *time);
    if (shift > static_cast<int64_t>(RoundingNs) || shift < -static_cast<int64_t>(RoundingNs)) {
        self->ring_.Restamp(*first, data->timestamp);
        self->clock_.ShiftRun(shift);
    }
}

void AudioBinding::SourceCreated(void* param, calldata_t* data) {
    auto* self = static_cast<AudioBinding*>(param);
    auto* source = static_cast<obs_source_t*>(calldata_ptr(data, "source"));
    const char* name = source == nullptr ? nullptr : obs_source_get_name(source);
    const std::lock_guard lock(self->mutex_);
    if (!self->closing_ && self->bound_ == nullptr && name != nullptr && !self->name_.empty() &&
        self->name_ == name) {
        self->Bind(source);
    }
}

void AudioBinding::SourceGone(void* param, calldata_t* data) {
    auto* self = static_cast<AudioBinding*>(param);
    auto* source = static_cast<obs_source_t*>(calldata_ptr(data, "source"));
    const std::lock_guard lock(self->mutex_);
    if (self->IsBound(source)) {
        // The name stays chosen: a source that comes back under it is drawn again.
        self->Unbind();
    }
}

void AudioBinding::SourceRenamed(void* param, calldata_t* data) {
    auto* self = static_cast<AudioBinding*>(param);
    auto* source = static_cast<obs_source_t*>(calldata_ptr(data, "source"));
    const char* new_name = calldata_string(data, "new_name");
    if (source == nullptr || new_name == nullptr) {
        return;
    }
    const std::lock_guard lock(self->mutex_);
    if (self->closing_) {
        return;
    }
    if (self->IsBound(source)) {
        // The same sound under its new name, which the settings keep from now on.
        self->name_ = new_name;
        obs_data_t* settings = obs_source_get_settings(self->owner_);
        obs_data_set_string(settings, "audio_source", new_name);
        obs_data_release(settings);
    } else if (self->bound_ == nullptr && !self->name_.empty() && self->name_ == new_name &&
               !obs_source_removed(source)) {
        self->Bind(source);
    }
}

} // namespace lumora::obs
