// SDL's audio subsystem, started for as long as an object lives, and what every use of SDL shares
// (the video subsystem is the player's: player/sdl_video.h). Every SDL call of the player runs
// on the thread that made these, except the audio callbacks.
#pragma once

#include <string>

namespace lumora::host {

// The hints that hold for every use of SDL here; set before any subsystem starts.
void SetSdlHints();

// SDL's last error, for a message.
std::string SdlError();

// While it lives, nothing reaches stderr: SDL's drivers load libraries that print their own
// complaints there (ALSA's does, line after line, when there is no sound card; Wayland's when
// there is no Wayland), while the error that matters comes back through SdlError(). Used around
// the calls that start a subsystem or open a device and nothing more: SDL's own threads (the
// PulseAudio driver's device watcher) run meanwhile, and whatever they print is lost with the
// rest (the sanitized tests keep the sanitizers' reports in files of their own).
class QuietStderr {
  public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// The audio subsystem. With monitors, the capture devices include the outputs' monitors (what
// each output plays). Throws HostError "no audio device" when no audio driver starts.
class SdlAudio {
  public:
    explicit SdlAudio(bool monitors);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // A device stopped answering: its thread may be stuck in the driver, so the subsystem is
    // left running at exit rather than waiting for that thread forever.
    static void Abandon();
};

} // namespace lumora::host
