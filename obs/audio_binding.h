// The sound a Lumora source draws: the audio capture callback on the source the user chose,
// held through a weak reference so that the choice never keeps that source alive, and followed
// through OBS's global signals: a source removed or destroyed is let go (flat traces), a source
// renamed keeps being drawn under its new name, and a source that comes back under the chosen
// name (created again, or another one renamed to it) is drawn again.
//
// The callback runs on the thread that hands OBS the chosen source's sound and only writes the
// ring. Once per mixing step, on OBS's audio thread, the binding looks at what libobs took of the
// chosen source's sound for that step: libobs starts a source's sound later than it placed it
// when a step finds too little of it buffered (after a seek or a loop of a media source, whose
// sound comes just in time), and a source chosen while it plays was timed by libobs long before.
// Where the samples that the step mixed first lie among those held (times the source's volume,
// as libobs scales them), the ring's timing is set to the step's time; when libobs lets the sound
// go as stopped (a paused media source), what it held beyond the last step that mixed it is never
// heard, and the ring's sound stops there. The two share a mutex of their own, held for
// microseconds. Everything else (choosing, the signals) happens on other
// threads under the binding's own mutex, which neither the callback, the mixing step nor the
// drawing ever takes.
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
    static void Mixed(void* param, size_t mix, struct audio_data* data);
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
    // Under timing_mutex_: where the bound source's sound lies on OBS's clock (reset before the
    // callback is added), the ring's writes, and what the mixing step needs: the bound source
    // (null when none), where its sound stood after the last step, where the last step that
    // mixed it ended, and a count of the runs of blocks libobs placed anew, as the callback
    // counted them and as the step last saw them.
    std::mutex timing_mutex_;
    SoundClock clock_;
    obs_source_t* mixed_ = nullptr;
    uint64_t mixed_front_ = 0;
    uint64_t mixed_end_ = 0;
    uint64_t runs_ = 0;
    uint64_t runs_seen_ = 0;
    // Read by the callback; set before the callback is added.
    std::atomic<uint32_t> rate_{0};
    std::atomic<size_t> channels_{0};
};

} // namespace lumora::obs
