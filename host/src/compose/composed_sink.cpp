/*
 * Lays each frame over a fixed backdrop and passes the result on. The first Write, and the first
 * after SetBackdrop, lays the backdrop out in the frame's rows; an empty shown_ is the signal for
 * that. The backdrop is kept twice, premultiplied for blending and straight for pixels with
 * nothing drawn. composed_ lasts from frame to frame, so a list of changes can update just the
 * pixels it names.
 */
#include "compose/composed_sink.h"

#include <algorithm>

#include "base/pixel_place.h"
#include "compose/picture_file.h"
#include "frame/trail.h"

namespace lumora::host {

namespace {

uint32_t Channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFFU;
}

// A premultiplied word as the output takes it: straight colour under its alpha.
LumoraPixel Straight(uint32_t p) {
    // Adding a / 2 rounds to nearest: alpha 128 with channel 64 gives (16320 + 64) / 128 = 128.
    // Alpha 0 leaves early to avoid dividing by zero.
    const uint32_t a = p >> 24;
    if (a == 0) {
        return 0;
    }
    if (a == 255) {
        return p;
    }
    const auto unscale = [&](int shift) {
        return std::min<uint32_t>(255, (Channel(p, shift) * 255 + a / 2) / a);
    };
    return a << 24 | unscale(16) << 16 | unscale(8) << 8 | unscale(0);
}

} // namespace

ComposedSink::ComposedSink(std::unique_ptr<FrameSink> output, Backdrop backdrop)
    : output_(std::move(output)), backdrop_(std::move(backdrop)) {}

void ComposedSink::SetBackdrop(Backdrop backdrop) {
    backdrop_ = std::move(backdrop);
    // Forces the next Write to lay out the new backdrop and redo every pixel.
    shown_.clear();
}

// The backdrop laid out in the rows of the picture to come: the drawing's own rows when it is
// not enlarged (so that a frame's changes name the same pixels), else packed rows.
void ComposedSink::Prepare(const PictureView& picture) {
    const int32_t width = picture.OutputWidth();
    const int32_t height = picture.OutputHeight();
    pitch_ = picture.scale == 1 ? picture.pitch : width;
    const size_t size = static_cast<size_t>(pitch_) * static_cast<size_t>(height);
    backdrop_words_.assign(size, backdrop_.transparent ? 0 : OpaqueAlpha);
    for (int32_t y = 0; y < height; ++y) {
        // The source rows are packed, so the backdrop must have exactly the output's width and at
        // least its height.
        std::copy_n(&backdrop_.picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    width, &backdrop_words_[static_cast<size_t>(y) * static_cast<size_t>(pitch_)]);
    }
    shown_.resize(size);
    std::transform(backdrop_words_.begin(), backdrop_words_.end(), shown_.begin(), Straight);
    composed_ = shown_;
}

// A mark's top byte is how clear it is; its colour is already faded (premultiplied) with it.
LumoraPixel ComposedSink::Compose(LumoraPixel mark, size_t at) const {
    if (mark == EmptyPixel) {
        return shown_[at];
    }
    const uint32_t clear = mark >> 24;
    if (clear == 0) {
        return OpaqueAlpha | mark;
    }
    const uint32_t under = backdrop_words_[at];
    // With clear 64, a mark channel of 150 over 200 gives 150 + (12800 + 127) / 255 = 200. The
    // mark is not multiplied again, since its fade is already in it.
    const auto over = [&](int shift) {
        return std::min<uint32_t>(255, Channel(mark, shift) +
                                           (Channel(under, shift) * clear + 127) / 255);
    };
    const uint32_t alpha =
        std::min<uint32_t>(255, 255 - clear + (Channel(under, 24) * clear + 127) / 255);
    return Straight(alpha << 24 | over(16) << 16 | over(8) << 8 | over(0));
}

void ComposedSink::Write(int64_t index, const PictureView& picture, const PictureChanges* changes) {
    if (shown_.empty()) {
        Prepare(picture);
        changes = nullptr; // every pixel is laid over the new backdrop
    }
    const int32_t width = picture.OutputWidth();
    const int32_t height = picture.OutputHeight();
    if (changes != nullptr && picture.scale == 1) {
        const auto pitch = static_cast<size_t>(picture.pitch);
        // Pixels in neither list keep what an earlier frame composed. A place in both is composed
        // twice with the same result.
        for (const std::span<const uint32_t> places : {changes->before, changes->now}) {
            for (const uint32_t place : places) {
                const size_t at = PlaceIndex(place, pitch);
                composed_[at] = Compose(picture.pixels[at], at);
            }
        }
    } else if (picture.scale == 1) {
        // Runs over row padding too, and relies on the pitch being the one Prepare saw.
        const size_t size = static_cast<size_t>(pitch_) * static_cast<size_t>(height);
        for (size_t at = 0; at < size; ++at) {
            composed_[at] = Compose(picture.pixels[at], at);
        }
    } else {
        // Each drawn pixel covers a square of scale by scale, but the backdrop keeps full detail:
        // at scale 3, columns 0 to 2 read drawn column 0 and column 3 reads drawn column 1.
        for (int32_t y = 0; y < height; ++y) {
            const LumoraPixel* row = picture.Row(y / picture.scale);
            const size_t start = static_cast<size_t>(y) * static_cast<size_t>(pitch_);
            for (int32_t x = 0; x < width; ++x) {
                composed_[start + static_cast<size_t>(x)] =
                    Compose(row[x / picture.scale], start + static_cast<size_t>(x));
            }
        }
    }
    PictureView composed{composed_.data(), width, height, pitch_, 1};
    composed.alpha = backdrop_.transparent;
    // The view is already enlarged, hence its scale of 1. Places name pixels of the drawing, so
    // they would point to the wrong ones in an enlarged picture and are withheld.
    output_->Write(index, composed, picture.scale == 1 ? changes : nullptr);
}

} // namespace lumora::host
