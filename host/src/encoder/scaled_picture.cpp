/*
 * Converts pictures of 32-bit pixels to an encoder's pixel format with libswscale, without
 * changing their size. The constructor makes one context for a fixed size and format, and Convert
 * uses it for each picture. A picture whose scale is not 1 is first written out at full size into
 * enlarged_, so the library never has to enlarge.
 */
#include "encoder/scaled_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <bit>
#include <string>

#include "base/host_error.h"

namespace lumora::host {

ScaledPicture::ScaledPicture(int32_t width, int32_t height, AVPixelFormat format, bool alpha)
    : width_(width), height_(height) {
    // A pixel word 0xAARRGGBB lies in memory as B, G, R, A on the machines this runs on.
    static_assert(std::endian::native == std::endian::little);
    const AVPixelFormat source = alpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
    // Source and target sizes are equal, so the context changes only the pixel format.
    context_ = sws_getContext(width, height, source, width, height, format,
                              SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                              nullptr);
    if (context_ == nullptr) {
        throw HostError("cannot convert pictures to " + std::string(av_get_pix_fmt_name(format)) +
                        " for the encoder");
    }
}

ScaledPicture::~ScaledPicture() {
    sws_freeContext(context_);
}

void ScaledPicture::Convert(const PictureView& picture, AVFrame& frame) {
    const LumoraPixel* pixels = picture.pixels;
    // The pitch counts pixels but the library wants bytes: a pitch of 1920 gives 7680.
    int stride = picture.pitch * static_cast<int>(sizeof(LumoraPixel));
    if (picture.scale != 1) {
        // The size is the same each time, so only the first enlarged picture allocates.
        enlarged_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        for (int32_t y = 0; y < height_; ++y) {
            LumoraPixel* row = &enlarged_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
            for (int32_t x = 0; x < width_; ++x) {
                row[x] = picture.OutputPixel(x, y);
            }
        }
        pixels = enlarged_.data();
        stride = width_ * static_cast<int>(sizeof(LumoraPixel));
    }
    // The library reads four planes' pointers and strides whatever the format.
    const uint8_t* const planes[4] = {reinterpret_cast<const uint8_t*>(pixels), nullptr, nullptr,
                                      nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    // Writes through the frame's existing pointers, so the caller must have given the frame its
    // buffers.
    sws_scale(context_, planes, strides, 0, height_, frame.data, frame.linesize);
}

} // namespace lumora::host
