// The player's window: resizable, HiDPI aware, optionally borderless fullscreen, and the way its
// frames are shown (player/presenter.h).
//
// A GPU renderer is tried first, with vsync. When there is none, or the GL it offers turns out to
// be a CPU rasteriser (an X server with no display hardware, a virtual machine), the frames go
// straight into the window's own pixels instead, which does the same work with one copy of each
// frame fewer; there is no vsync then, so the frames are paced by a timer. A renderer named in
// SDL_RENDER_DRIVER is used as it is.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/plugin.h"
#include "player/overlay_text.h"
#include "player/picture_layout.h"
#include "player/presenter.h"

namespace lumora::host {

struct WindowOptions {
    std::string title;
    PixelSize size; // in the desktop's units (points on a HiDPI display)
    bool fullscreen = false;
};

class PlayerWindow {
  public:
    // Throws HostError when the window cannot be made or drawn in.
    explicit PlayerWindow(const WindowOptions& options);
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // The drawable area in pixels.
    PixelSize OutputSize() { return presenter_->OutputSize(); }
    bool HasVsync() const { return presenter_->HasVsync(); }
    std::string PresenterName() const { return presenter_->Name(); }
    // The display's refresh rate, or 0 when it does not say.
    int RefreshRate() const;

    bool Fullscreen() const;
    void SetFullscreen(bool on);

    void ComposePicture(const LumoraPixel* pixels, int32_t pitch, const PictureLayout& layout) {
        presenter_->ComposePicture(pixels, pitch, layout);
    }
    std::vector<LumoraPixel> ReadPicture(const PictureLayout& layout) {
        return presenter_->ReadPicture(layout);
    }
    void ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x, int32_t y) {
        presenter_->ComposeOverlay(overlay, scale, x, y);
    }
    void Show() { presenter_->Show(); }

  private:
    std::unique_ptr<Presenter> ChoosePresenter();

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    SDL_Rect windowed_{}; // the window's place before fullscreen
};

// The window's first size: by default about half a usual desktop; a fixed picture enlarged by the
// largest whole step that keeps the window within three quarters of the desktop.
PixelSize InitialWindowSize(const std::optional<PixelSize>& picture);

} // namespace lumora::host
