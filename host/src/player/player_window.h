// The player's window: resizable, HiDPI aware, optionally borderless fullscreen, with a renderer
// that waits for vsync where the display has it. The plug-in's picture goes up as a texture,
// enlarged by whole steps with nearest-neighbour sampling, and an overlay is blended on top.
//
// A GL renderer that turns out to be a CPU rasteriser (an X server with no display hardware, a
// virtual machine) is replaced by SDL's software renderer, which does the same work with far
// less CPU time; it has no vsync, so the frames are paced by a timer instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lumora/plugin.h"
#include "player/overlay_text.h"
#include "player/picture_layout.h"

namespace lumora::host {

struct WindowOptions {
    std::string title;
    PixelSize size; // in the desktop's units (points on a HiDPI display)
    bool fullscreen = false;
};

class PlayerWindow {
  public:
    // Throws HostError when the window or its renderer cannot be made.
    explicit PlayerWindow(const WindowOptions& options);
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // The drawable area in pixels.
    PixelSize OutputSize() const;
    bool HasVsync() const { return vsync_; }
    // The display's refresh rate, or 0 when it does not say.
    int RefreshRate() const;
    const std::string& RendererName() const { return renderer_name_; }

    bool Fullscreen() const;
    void SetFullscreen(bool on);

    // The picture: layout.picture.width pixels a row, rows pitch pixels apart.
    void ComposePicture(const LumoraPixel* pixels, int32_t pitch, const PictureLayout& layout);
    // What the output shows of the picture, one pixel per picture pixel (rows packed): the
    // picture as composed, read back from the renderer.
    std::vector<LumoraPixel> ReadPicture(const PictureLayout& layout);
    // The overlay's pixels at scale times their size, its top-left corner at (x, y).
    void ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x, int32_t y);
    void Show();

  private:
    void MakeRenderer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;
    PixelSize picture_size_;
    SDL_Texture* overlay_ = nullptr;
    PixelSize overlay_size_;
    bool vsync_ = false;
    std::string renderer_name_;
    SDL_Rect windowed_{}; // the window's place before fullscreen
};

// The window's first size: by default a quarter of the usual desktop; a fixed picture enlarged
// by the largest whole step that keeps the window within three quarters of the desktop.
PixelSize InitialWindowSize(const std::optional<PixelSize>& picture);

} // namespace lumora::host
