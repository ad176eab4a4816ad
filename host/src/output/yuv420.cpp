#include "output/yuv420.h"

namespace lumora::host {

namespace {

int Red(LumoraPixel p) {
    return static_cast<int>((p >> 16) & 0xFFU);
}
int Green(LumoraPixel p) {
    return static_cast<int>((p >> 8) & 0xFFU);
}
int Blue(LumoraPixel p) {
    return static_cast<int>(p & 0xFFU);
}

// BT.601, limited range, in 16-bit fixed point: Y = 16 + (65.481 R + 128.553 G + 24.966 B) / 255,
// U = 128 + (-37.797 R - 74.203 G + 112 B) / 255, V = 128 + (112 R - 93.786 G - 18.214 B) / 255,
// each rounded to nearest (a half up). Each chroma row sums to 0, so greys have no colour.
constexpr int YR = 16829, YG = 33039, YB = 6416;
constexpr int UR = -9714, UG = -19070, UB = 28784;
constexpr int VR = 28784, VG = -24103, VB = -4681;

uint8_t Luma(LumoraPixel p) {
    return static_cast<uint8_t>(((YR * Red(p) + YG * Green(p) + YB * Blue(p) + (1 << 15)) >> 16) +
                                16);
}

} // namespace

void ConvertBlock(LumoraPixel a, LumoraPixel b, LumoraPixel c, LumoraPixel d, uint8_t* y_top,
                  uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
    y_top[0] = Luma(a);
    y_top[1] = Luma(b);
    y_bottom[0] = Luma(c);
    y_bottom[1] = Luma(d);
    // The chroma of the block's mean colour: sums of four pixels, two more bits to shift.
    const int r = Red(a) + Red(b) + Red(c) + Red(d);
    const int g = Green(a) + Green(b) + Green(c) + Green(d);
    const int bl = Blue(a) + Blue(b) + Blue(c) + Blue(d);
    *u = static_cast<uint8_t>(((UR * r + UG * g + UB * bl + (1 << 17)) >> 18) + 128);
    *v = static_cast<uint8_t>(((VR * r + VG * g + VB * bl + (1 << 17)) >> 18) + 128);
}

void Yuv420Converter::Convert(const PictureView& picture, const PictureChanges* changes,
                              const Yuv420Planes& out) {
    if (changes == nullptr) {
        ConvertWhole(picture, out);
        return;
    }
    blocks_wide_ = picture.OutputWidth() / 2;
    marked_.resize(static_cast<size_t>(blocks_wide_) *
                   static_cast<size_t>(picture.OutputHeight() / 2));
    MarkBlocks(picture, changes->before);
    MarkBlocks(picture, changes->now);
    for (const uint32_t block : blocks_) {
        const auto bx = static_cast<int32_t>(block % static_cast<uint32_t>(blocks_wide_));
        const auto by = static_cast<int32_t>(block / static_cast<uint32_t>(blocks_wide_));
        const int32_t x = 2 * bx;
        const int32_t y = 2 * by;
        ConvertBlock(picture.OutputPixel(x, y), picture.OutputPixel(x + 1, y),
                     picture.OutputPixel(x, y + 1), picture.OutputPixel(x + 1, y + 1),
                     out.y + y * out.y_stride + x, out.y + (y + 1) * out.y_stride + x,
                     out.u + by * out.u_stride + bx, out.v + by * out.v_stride + bx);
        marked_[block] = 0;
    }
    last_blocks_ = blocks_.size();
    blocks_.clear();
}

// Each pixel covers output rows and columns [p s, p s + s), so blocks [p s / 2, (p s + s - 1) / 2].
void Yuv420Converter::MarkBlocks(const PictureView& picture, std::span<const uint32_t> pixels) {
    const int32_t s = picture.scale;
    const auto pitch = static_cast<uint32_t>(picture.pitch);
    int32_t row = 0;
    uint32_t row_start = 0;
    for (const uint32_t index : pixels) {
        while (index - row_start >= pitch) { // ascending: walk down, no division
            row_start += pitch;
            ++row;
        }
        const auto column = static_cast<int32_t>(index - row_start);
        if (column >= picture.width || row >= picture.height) {
            continue;
        }
        for (int32_t by = row * s / 2; by <= (row * s + s - 1) / 2; ++by) {
            for (int32_t bx = column * s / 2; bx <= (column * s + s - 1) / 2; ++bx) {
                const auto block = static_cast<uint32_t>(by * blocks_wide_ + bx);
                if (marked_[block] == 0) {
                    marked_[block] = 1;
                    blocks_.push_back(block);
                }
            }
        }
    }
}

void Yuv420Converter::ConvertWhole(const PictureView& picture, const Yuv420Planes& out) {
    const int32_t width = picture.OutputWidth();
    const int32_t height = picture.OutputHeight();
    if (picture.scale != 1) {
        columns_.resize(static_cast<size_t>(width));
        for (int32_t x = 0; x < width; ++x) {
            columns_[static_cast<size_t>(x)] = x / picture.scale;
        }
    }
    for (int32_t y = 0; y < height; y += 2) {
        const LumoraPixel* top = picture.Row(y / picture.scale);
        const LumoraPixel* bottom = picture.Row((y + 1) / picture.scale);
        uint8_t* y_top = out.y + y * out.y_stride;
        uint8_t* y_bottom = y_top + out.y_stride;
        uint8_t* u = out.u + (y / 2) * out.u_stride;
        uint8_t* v = out.v + (y / 2) * out.v_stride;
        if (picture.scale == 1) {
            for (int32_t x = 0; x < width; x += 2) {
                ConvertBlock(top[x], top[x + 1], bottom[x], bottom[x + 1], y_top + x, y_bottom + x,
                             u + x / 2, v + x / 2);
            }
        } else {
            for (int32_t x = 0; x < width; x += 2) {
                const int32_t left = columns_[static_cast<size_t>(x)];
                const int32_t right = columns_[static_cast<size_t>(x + 1)];
                ConvertBlock(top[left], top[right], bottom[left], bottom[right], y_top + x,
                             y_bottom + x, u + x / 2, v + x / 2);
            }
        }
    }
    last_blocks_ = static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
}

} // namespace lumora::host
