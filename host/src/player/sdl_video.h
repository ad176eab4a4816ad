// SDL's video subsystem, started for as long as an object lives: a display to open windows on.
#pragma once

namespace lumora::host {

// Throws HostError "no display" when there is none (no DISPLAY and no WAYLAND_DISPLAY): SDL then
// falls back to a driver that shows nothing, which is accepted only when asked for by name in
// SDL_VIDEODRIVER.
class SdlVideo {
  public:
    SdlVideo();
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

} // namespace lumora::host
