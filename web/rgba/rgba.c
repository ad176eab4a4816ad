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
