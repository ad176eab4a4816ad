#include "output/yuv420.h"

#include "base/pixel_place.h"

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

// The chroma of a block from the sums of its four pixels' channels (its mean colour, two more
// bits to shift).
uint8_t ChromaU(int r, int g, int b) {
    return static_cast<uint8_t>(((UR * r + UG * g + UB * b + (1 << 17)) >> 18) + 128);
}
uint8_t ChromaV(int r, int g, int b) {
    return static_cast<uint8_t>(((VR * r + VG * g + VB * b + (1 << 17)) >> 18) + 128);
}

int Sum(int (*channel)(LumoraPixel), LumoraPixel a, LumoraPixel b, LumoraPixel c, LumoraPixel d) {
    return channel(a) + channel(b) + channel(c) + channel(d);
}

inline void Block(LumoraPixel a, LumoraPixel b, LumoraPixel c, LumoraPixel d, uint8_t* y_top,
                  uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
    y_top[0] = Luma(a);
    y_top[1] = Luma(b);
    y_bottom[0] = Luma(c);
    y_bottom[1] = Luma(d);
    const int r = Sum(Red, a, b, c, d);
    const int g = Sum(Green, a, b, c, d);
    const int bl = Sum(Blue, a, b, c, d);
    *u = ChromaU(r, g, bl);
    *v = ChromaV(r, g, bl);
}

// Two rows of an unenlarged picture. Compiled also for AVX2 (chosen when the processor has it):
// the same integer arithmetic, wider.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRowPair(const LumoraPixel* top, const LumoraPixel* bottom, int32_t width,
                    uint8_t* __restrict y_top, uint8_t* __restrict y_bottom, uint8_t* __restrict u,
                    uint8_t* __restrict v) {
    for (int32_t x = 0; x < width; ++x) {
        y_top[x] = Luma(top[x]);
        y_bottom[x] = Luma(bottom[x]);
    }
    for (int32_t bx = 0; bx < width / 2; ++bx) {
        const LumoraPixel a = top[2 * bx], b = top[2 * bx + 1];
        const LumoraPixel c = bottom[2 * bx], d = bottom[2 * bx + 1];
        const int r = Sum(Red, a, b, c, d);
        const int g = Sum(Green, a, b, c, d);
        const int bl = Sum(Blue, a, b, c, d);
        u[bx] = ChromaU(r, g, bl);
        v[bx] = ChromaV(r, g, bl);
    }
}

} // namespace

void ConvertBlock(LumoraPixel a, LumoraPixel b, LumoraPixel c, LumoraPixel d, uint8_t* y_top,
                  uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
    Block(a, b, c, d, y_top, y_bottom, u, v);
}

void Yuv420Converter::Convert(const PictureView& picture, const PictureChanges* changes,
                              const Yuv420Planes& out) {
    Prepare(picture);
    if (changes == nullptr) {
        ConvertWhole(picture, out);
        return;
    }
    MarkChanges([&](auto changed) {
        for (const std::span<const uint32_t> places : {changes->before, changes->now}) {
            for (const uint32_t place : places) {
                changed(static_cast<int32_t>(PlaceRow(place)),
                        static_cast<int32_t>(PlaceColumn(place)));
            }
        }
    });
    ConvertChanges(picture, out);
}

void Yuv420Converter::ConvertChanges(const PictureView& picture, const Yuv420Planes& out) {
    const LumoraPixel* pixels = picture.pixels;
    for (const uint32_t block : blocks_) {
        const auto bx = static_cast<int32_t>(PlaceColumn(block));
        const auto by = static_cast<int32_t>(PlaceRow(block));
        const int32_t x = 2 * bx;
        const int32_t y = 2 * by;
        const size_t top = rows_[static_cast<size_t>(y)];
        const size_t bottom = rows_[static_cast<size_t>(y + 1)];
        const size_t left = columns_[static_cast<size_t>(x)];
        const size_t right = columns_[static_cast<size_t>(x + 1)];
        Block(pixels[top + left], pixels[top + right], pixels[bottom + left],
              pixels[bottom + right], out.y + y * out.y_stride + x,
              out.y + (y + 1) * out.y_stride + x, out.u + by * out.u_stride + bx,
              out.v + by * out.v_stride + bx);
        marked_[static_cast<size_t>(by) * static_cast<size_t>(blocks_wide_) +
                static_cast<size_t>(bx)] = 0;
    }
    last_blocks_ = blocks_.size();
    blocks_.clear();
}

// Where each output row and column is read from, and a clear flag for each block.
void Yuv420Converter::Prepare(const PictureView& picture) {
    const int32_t width = picture.OutputWidth();
    const int32_t height = picture.OutputHeight();
    if (width == prepared_.OutputWidth() && height == prepared_.OutputHeight() &&
        picture.pitch == prepared_.pitch && picture.scale == prepared_.scale) {
        return;
    }
    prepared_ = picture;
    columns_.resize(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
        columns_[static_cast<size_t>(x)] = static_cast<size_t>(x / picture.scale);
    }
    rows_.resize(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        rows_[static_cast<size_t>(y)] =
            static_cast<size_t>(y / picture.scale) * static_cast<size_t>(picture.pitch);
    }
    blocks_wide_ = width / 2;
    marked_.assign(static_cast<size_t>(blocks_wide_) * static_cast<size_t>(height / 2), 0);
}

// Each pixel covers output rows and columns [p s, p s + s), so blocks [p s / 2, (p s + s - 1) / 2].
// A block is kept as its place (both below 8192).
void Yuv420Converter::ChangedScaled(int32_t row, int32_t column) {
    const int32_t s = prepared_.scale;
    for (int32_t by = row * s / 2; by <= (row * s + s - 1) / 2; ++by) {
        uint8_t* marks = &marked_[static_cast<size_t>(by) * static_cast<size_t>(blocks_wide_)];
        for (int32_t bx = column * s / 2; bx <= (column * s + s - 1) / 2; ++bx) {
            if (marks[bx] == 0) {
                marks[bx] = 1;
                blocks_.push_back(PixelPlace(static_cast<uint32_t>(by), static_cast<uint32_t>(bx)));
            }
        }
    }
}

// Row pairs: the luma of each row, then the chroma of each block, the same arithmetic as
// ConvertBlock in loops the compiler can widen.
void Yuv420Converter::ConvertWhole(const PictureView& picture, const Yuv420Planes& out) {
    const int32_t width = picture.OutputWidth();
    const int32_t height = picture.OutputHeight();
    const size_t* columns = columns_.data();
    for (int32_t y = 0; y < height; y += 2) {
        const LumoraPixel* top = picture.pixels + rows_[static_cast<size_t>(y)];
        const LumoraPixel* bottom = picture.pixels + rows_[static_cast<size_t>(y + 1)];
        uint8_t* y_top = out.y + y * out.y_stride;
        uint8_t* y_bottom = y_top + out.y_stride;
        uint8_t* u = out.u + (y / 2) * out.u_stride;
        uint8_t* v = out.v + (y / 2) * out.v_stride;
        if (picture.scale == 1) {
            ConvertRowPair(top, bottom, width, y_top, y_bottom, u, v);
        } else {
            for (int32_t x = 0; x < width; x += 2) {
                const size_t left = columns[x];
                const size_t right = columns[x + 1];
                Block(top[left], top[right], bottom[left], bottom[right], y_top + x, y_bottom + x,
                      u + x / 2, v + x / 2);
            }
        }
    }
    last_blocks_ = static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
}

} // namespace lumora::host
