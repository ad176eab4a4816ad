/*
 * rgba.c: the page's conversion of a frame for ImageData, as a small WebAssembly module of its
 * own that shares the plug-in module's memory (imported). It reads only the buffer that the
 * page lends DrawFrame and writes only a block that the page allocated for the RGBA picture.
 *
 * A pixel 0x00RRGGBB lies in memory as bytes B, G, R, 0; ImageData wants R, G, B, 255.
 */
#include <stdint.h>
#include <wasm_simd128.h>

/* Rows of Width pixels, Pitch apart in Pixels, to Width * Height packed RGBA pixels at Rgba. */
__attribute__((export_name("ConvertToRgba"))) void ConvertToRgba(const uint32_t* Pixels,
                                                                 int32_t Width, int32_t Height,
                                                                 int32_t Pitch, uint32_t* Rgba) {
    const v128_t opaque = wasm_u32x4_splat(0xFF000000u);
    for (int32_t row = 0; row < Height; ++row) {
        const uint32_t* from = Pixels + (int64_t)row * Pitch;
        uint32_t* to = Rgba + (int64_t)row * Width;
        int32_t x = 0;
        for (; x + 4 <= Width; x += 4) {
            v128_t words = wasm_v128_load(from + x);
            v128_t swapped = wasm_i8x16_shuffle(words, words, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11,
                                                14, 13, 12, 15);
            wasm_v128_store(to + x, wasm_v128_or(swapped, opaque));
        }
        for (; x < Width; ++x) {
            uint32_t p = from[x];
            to[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
        }
    }
}

/*
 * The same rows as yuv420p for the video encoder, as `lumora render` converts its frames: BT.601,
 * limited range, in 16-bit fixed point (Y from each pixel, U and V from the sums over each 2x2
 * block), each rounded to nearest, a half up. Width and Height even; Out receives the Y plane
 * (Width x Height), then U and V (Width/2 x Height/2 each). The encoders' own conversion of RGBA
 * frames is the slowest part of a save (in Firefox also the copy of an RGBA frame), and this one
 * gives render's very bytes.
 */
static inline uint32_t Luma(uint32_t p) {
    const int32_t r = (int32_t)((p >> 16) & 0xFFu), g = (int32_t)((p >> 8) & 0xFFu);
    const int32_t b = (int32_t)(p & 0xFFu);
    return (uint32_t)(((16829 * r + 33039 * g + 6416 * b + (1 << 15)) >> 16) + 16);
}

/* Four pixels' channel (shifted down by Shift) as 32-bit lanes. */
static inline v128_t Channel(v128_t Pixels, int Shift) {
    return wasm_v128_and(wasm_u32x4_shr(Pixels, Shift), wasm_u32x4_splat(0xFFu));
}

static inline v128_t LumaOf(v128_t Pixels) {
    const v128_t sum =
        wasm_i32x4_add(wasm_i32x4_add(wasm_i32x4_mul(Channel(Pixels, 16), wasm_i32x4_splat(16829)),
                                      wasm_i32x4_mul(Channel(Pixels, 8), wasm_i32x4_splat(33039))),
                       wasm_i32x4_add(wasm_i32x4_mul(Channel(Pixels, 0), wasm_i32x4_splat(6416)),
                                      wasm_i32x4_splat(1 << 15)));
    return wasm_i32x4_add(wasm_u32x4_shr(sum, 16), wasm_i32x4_splat(16));
}

/* The sums of a channel over the 2x2 blocks of eight columns of two rows: four lanes. */
static inline v128_t BlockSums(v128_t Top0, v128_t Top1, v128_t Bottom0, v128_t Bottom1,
                               int Shift) {
    const v128_t first = wasm_i32x4_add(Channel(Top0, Shift), Channel(Bottom0, Shift));
    const v128_t second = wasm_i32x4_add(Channel(Top1, Shift), Channel(Bottom1, Shift));
    return wasm_i32x4_add(wasm_i32x4_shuffle(first, second, 0, 2, 4, 6),
                          wasm_i32x4_shuffle(first, second, 1, 3, 5, 7));
}

static inline v128_t ChromaOf(v128_t R, v128_t G, v128_t B, int32_t KR, int32_t KG, int32_t KB) {
    const v128_t sum = wasm_i32x4_add(
        wasm_i32x4_add(wasm_i32x4_mul(R, wasm_i32x4_splat(KR)),
                       wasm_i32x4_mul(G, wasm_i32x4_splat(KG))),
        wasm_i32x4_add(wasm_i32x4_mul(B, wasm_i32x4_splat(KB)), wasm_i32x4_splat(1 << 17)));
    return wasm_i32x4_add(wasm_i32x4_shr(sum, 18), wasm_i32x4_splat(128));
}

static inline v128_t Bytes(v128_t A, v128_t B, v128_t C, v128_t D) {
    return wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(A, B), wasm_i16x8_narrow_i32x4(C, D));
}

/* Eight columns of a row pair, SIMD: eight Y samples a row, four U and four V. */
static inline void EightColumns(const uint32_t* Top, const uint32_t* Bottom, uint8_t* YTop,
                                uint8_t* YBottom, uint8_t* U, uint8_t* V) {
    const v128_t t0 = wasm_v128_load(Top), t1 = wasm_v128_load(Top + 4);
    const v128_t b0 = wasm_v128_load(Bottom), b1 = wasm_v128_load(Bottom + 4);
    const v128_t luma = Bytes(LumaOf(t0), LumaOf(t1), LumaOf(b0), LumaOf(b1));
    wasm_v128_store64_lane(YTop, luma, 0);
    wasm_v128_store64_lane(YBottom, luma, 1);
    const v128_t r = BlockSums(t0, t1, b0, b1, 16);
    const v128_t g = BlockSums(t0, t1, b0, b1, 8);
    const v128_t b = BlockSums(t0, t1, b0, b1, 0);
    const v128_t u = ChromaOf(r, g, b, -9714, -19070, 28784);
    const v128_t v = ChromaOf(r, g, b, 28784, -24103, -4681);
    const v128_t chroma = Bytes(u, v, u, v);
    wasm_v128_store32_lane(U, chroma, 0);
    wasm_v128_store32_lane(V, chroma, 1);
}

__attribute__((export_name("ConvertToI420"))) void
ConvertToI420(const uint32_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch, uint8_t* Out) {
    uint8_t* yPlane = Out;
    uint8_t* uPlane = Out + (int64_t)Width * Height;
    uint8_t* vPlane = uPlane + (int64_t)(Width / 2) * (Height / 2);
    for (int32_t row = 0; row + 1 < Height; row += 2) {
        const uint32_t* top = Pixels + (int64_t)row * Pitch;
        const uint32_t* bottom = top + Pitch;
        uint8_t* yTop = yPlane + (int64_t)row * Width;
        uint8_t* yBottom = yTop + Width;
        uint8_t* u = uPlane + (int64_t)(row / 2) * (Width / 2);
        uint8_t* v = vPlane + (int64_t)(row / 2) * (Width / 2);
        int32_t x = 0;
        for (; x + 8 <= Width; x += 8) {
            EightColumns(top + x, bottom + x, yTop + x, yBottom + x, u + x / 2, v + x / 2);
        }
        for (; x < Width; ++x) {
            yTop[x] = (uint8_t)Luma(top[x]);
            yBottom[x] = (uint8_t)Luma(bottom[x]);
        }
        for (int32_t bx = (Width / 8) * 4; bx < Width / 2; ++bx) {
            const uint32_t a = top[2 * bx], b = top[2 * bx + 1];
            const uint32_t c = bottom[2 * bx], d = bottom[2 * bx + 1];
            const int32_t r = (int32_t)(((a >> 16) & 0xFFu) + ((b >> 16) & 0xFFu) +
                                        ((c >> 16) & 0xFFu) + ((d >> 16) & 0xFFu));
            const int32_t g = (int32_t)(((a >> 8) & 0xFFu) + ((b >> 8) & 0xFFu) +
                                        ((c >> 8) & 0xFFu) + ((d >> 8) & 0xFFu));
            const int32_t bl = (int32_t)((a & 0xFFu) + (b & 0xFFu) + (c & 0xFFu) + (d & 0xFFu));
            u[bx] = (uint8_t)(((-9714 * r - 19070 * g + 28784 * bl + (1 << 17)) >> 18) + 128);
            v[bx] = (uint8_t)(((28784 * r - 24103 * g - 4681 * bl + (1 << 17)) >> 18) + 128);
        }
    }
}
