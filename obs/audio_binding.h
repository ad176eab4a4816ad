// The sound a Lumora source draws: the audio capture callback on the source the user chose,
// held through a weak reference so that the choice never keeps that source alive, and followed
// through OBS's global signals: a source removed or destroyed is let go (flat traces), a source
// renamed keeps being drawn under its new name, and a source that comes back under the chosen
// name (created again, or another one renamed to it) is drawn again.
//
// The callback runs on OBS's audio thread and only writes the ring. Everything else (choosing,
// the signals) happens on other threads under the binding's own mutex, which neither the callback
// nor the drawing ever takes.
#pragma once

#include <obs.h>

#include <atomic>
#include <mutex>
#include <string>

#include "sample_ring.h"
#include "sound_clock.h"

namespace lumora::obs {

class AudioBinding {
  public:
    // owner: the Lumora source, whose settings follow a rename of the chosen source.
    AudioBinding(obs_source_t* owner, SampleRing& ring);
    // Lets the chosen source go and stops following the signals: after it returns, no callback
    // or signal handler of this binding runs.
    ~AudioBinding();
    AudioBinding(const AudioBinding&) = delete;
    AudioBinding& operator=(const AudioBinding&) = delete;

    // Draws the sound of the source named name from now on ("" for none).
    void Choose(const std::string& name);

  private:
    static void Capture(void* param, obs_source_t* source, const struct audio_data* data,
                        bool muted);
    static void SourceCreated(void* param, calldata_t* data);
    static void SourceGone(void* param, calldata_t* data);
    static void SourceRenamed(void* param, calldata_t* data);

    // Under mutex_.
    void Bind(obs_source_t* source);
    void Unbind();
    bool IsBound(obs_source_t* source) const;

    obs_source_t* owner_;
    SampleRing& ring_;
    std::mutex mutex_;
    bool closing_ = false;
    std::string name_;
    obs_weak_source_t* weak_ = nullptr;
    // The bound source itself, for letting it go while it is being destroyed (when the weak
    // reference no longer answers it): it stays valid until its source_destroy signal, whose
    // handler takes mutex_ first.
    obs_source_t* bound_ = nullptr;
    // The callback's alone: where the bound source's sound lies on OBS's clock (reset before the
    // callback is added).
    SoundClock clock_;
    // Read by the callback; set before the callback is added.
    std::atomic<uint32_t> rate_{0};
    std::atomic<size_t> channels_{0};
};

} // namespace lumora::obs
