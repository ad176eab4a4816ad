// Frames written straight into the window's own pixels (SDL's window surface, shared memory with
// the X server): the picture copied, or enlarged by whole steps, row by row; the overlay blended
// on top. For a display without GPU rendering, where a renderer would only add a copy of every
// frame. There is no vsync: the frames are paced by a timer.
#pragma once

#include <SDL.h>

#include "player/presenter.h"

namespace lumora::host {

class SurfacePresenter final : public Presenter {
  public:
    explicit SurfacePresenter(SDL_Window* window);

    // The window's pixels are 32-bit words laid out as the plug-in's (0x00RRGGBB, the top byte
    // free), so the picture goes in unconverted.
    static bool Suits(SDL_Window* window);

    PixelSize OutputSize() override;
    bool HasVsync() const override { return false; }
    std::string Name() const override { return "surface"; }
    void ComposePicture(const LumoraPixel* pixels, int32_t pitch,
                        const PictureLayout& layout) override;
    std::vector<LumoraPixel> ReadPicture(const PictureLayout& layout) override;
    void ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x, int32_t y) override;
    void Show() override;

  private:
    SDL_Surface* Surface();
    uint32_t* Row(SDL_Surface* surface, int32_t y) const;

    SDL_Window* window_;
};

} // namespace lumora::host
