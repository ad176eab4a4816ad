// Frames through an SDL renderer: the picture goes up as a texture and is enlarged on the GPU,
// nearest neighbour; the overlay is a second texture blended on top; showing waits for vsync.
#pragma once

#include <SDL.h>

#include "player/presenter.h"

namespace lumora::host {

class RendererPresenter final : public Presenter {
  public:
    // Takes the renderer over.
    explicit RendererPresenter(SDL_Renderer* renderer);
    ~RendererPresenter() override;
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    PixelSize OutputSize() override;
    bool HasVsync() const override { return vsync_; }
    std::string Name() const override { return name_; }
    void ComposePicture(const LumoraPixel* pixels, int32_t pitch,
                        const PictureLayout& layout) override;
    std::vector<LumoraPixel> ReadPicture(const PictureLayout& layout) override;
    void ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x, int32_t y) override;
    void Show() override;

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* picture_ = nullptr;
    PixelSize picture_size_;
    SDL_Texture* overlay_ = nullptr;
    PixelSize overlay_size_;
    bool vsync_ = false;
    std::string name_;
};

} // namespace lumora::host
