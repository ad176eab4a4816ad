/*
 * Draws frames with an SDL renderer, which it owns together with two streaming textures, one for
 * the picture and one for the overlay. A frame starts with ComposePicture, may go on to
 * ComposeOverlay and ends with Show. ReadPicture reads back what has been composed so far, so it
 * belongs after ComposePicture but before the overlay and Show. Each texture is reused from frame
 * to frame until its size changes.
 */
#include "player/renderer_presenter.h"

#include "base/host_error.h"
#include "sound/sdl_session.h"

namespace lumora::host {

RendererPresenter::RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {
    // Zeroed first, so that a failed query leaves no name and no flags: the name is then
    // "renderer" and vsync is off.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    name_ = info.name != nullptr ? info.name : "renderer";
    // The software renderer says it has vsync but never waits for the display.
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && name_ != "software";
}

RendererPresenter::~RendererPresenter() {
    // The textures go before the renderer: SDL_DestroyRenderer frees the textures made from it, so
    // destroying them afterwards would use freed memory.
    if (overlay_ != nullptr) {
        SDL_DestroyTexture(overlay_);
    }
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
    }
    SDL_DestroyRenderer(renderer_);
}

PixelSize RendererPresenter::OutputSize() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return {width, height};
}

void RendererPresenter::ComposePicture(const LumoraPixel* pixels, int32_t pitch,
                                       const PictureLayout& layout) {
    // picture_size_ is set only once a texture exists. After a failed creation picture_ is null,
    // so the next call tries again whatever the old size was.
    if (picture_ == nullptr || !(picture_size_ == layout.picture)) {
        if (picture_ != nullptr) {
            SDL_DestroyTexture(picture_);
        }
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     layout.picture.width, layout.picture.height);
        if (picture_ == nullptr) {
            throw HostError("cannot make a " + std::to_string(layout.picture.width) + "x" +
                            std::to_string(layout.picture.height) + " picture: " + SdlError());
        }
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        picture_size_ = layout.picture;
    }
    // pitch counts pixels while SDL wants bytes: a pitch of 384 pixels becomes 1536 bytes.
    SDL_UpdateTexture(picture_, nullptr, pixels, pitch * static_cast<int>(sizeof(LumoraPixel)));
    // SDL does not promise what the back buffer holds after a present, so any margins around the
    // picture are painted black for each frame.
    if (!layout.FillsOutput()) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    const SDL_Rect place{layout.x, layout.y, layout.picture.width * layout.scale,
                         layout.picture.height * layout.scale};
    SDL_RenderCopy(renderer_, picture_, nullptr, &place);
}

// Undoes the enlargement by taking one output pixel, the top left of its block, for each picture
// pixel. With layout.x 32 and scale 3, picture column 10 is read at output column 62. Picture
// pixels that fall outside the output stay 0, and the unused top byte is masked off so that
// colours compare equal.
std::vector<LumoraPixel> RendererPresenter::ReadPicture(const PictureLayout& layout) {
    const PixelSize out = layout.output;
    std::vector<LumoraPixel> shown(static_cast<size_t>(out.width) *
                                   static_cast<size_t>(out.height));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(),
                             out.width * static_cast<int>(sizeof(LumoraPixel))) != 0) {
        return {}; // the record then shows a picture that matches nothing
    }
    const PixelSize in = layout.picture;
    std::vector<LumoraPixel> picture(static_cast<size_t>(in.width) * static_cast<size_t>(in.height),
                                     0);
    for (int32_t y = 0; y < in.height; ++y) {
        const int32_t oy = layout.y + y * layout.scale;
        for (int32_t x = 0; x < in.width; ++x) {
            const int32_t ox = layout.x + x * layout.scale;
            if (ox >= 0 && ox < out.width && oy >= 0 && oy < out.height) {
                picture[static_cast<size_t>(y) * static_cast<size_t>(in.width) +
                        static_cast<size_t>(x)] =
                    shown[static_cast<size_t>(oy) * static_cast<size_t>(out.width) +
                          static_cast<size_t>(ox)] &
                    0x00FFFFFFU;
            }
        }
    }
    return picture;
}

void RendererPresenter::ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x,
                                       int32_t y) {
    if (overlay.Empty()) {
        return;
    }
    const PixelSize size{overlay.width, overlay.height};
    // As with the picture, the size is recorded only after success; a failed creation leaves
    // overlay_ null and is tried again on the next call.
    if (overlay_ == nullptr || !(overlay_size_ == size)) {
        if (overlay_ != nullptr) {
            SDL_DestroyTexture(overlay_);
        }
        overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
        if (overlay_ == nullptr) {
            return; // the overlay is a convenience: the picture goes on without it
        }
        SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(overlay_, SDL_ScaleModeNearest);
        overlay_size_ = size;
    }
    SDL_UpdateTexture(overlay_, nullptr, overlay.pixels.data(),
                      overlay.width * static_cast<int>(sizeof(uint32_t)));
    const SDL_Rect place{x, y, overlay.width * scale, overlay.height * scale};
    SDL_RenderCopy(renderer_, overlay_, nullptr, &place);
}

// With vsync this call is where the thread waits for the display. The next frame must be composed
// anew from ComposePicture.
void RendererPresenter::Show() {
    SDL_RenderPresent(renderer_);
}

} // namespace lumora::host
