#include "frame/drawn_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "base/pixel_place.h"

namespace lumora::host {

namespace {

// Pixels looked at together: a frame is mostly black, so whole chunks are passed over after one
// test. The scan reads the whole buffer once; it runs at memory speed.
constexpr size_t Chunk = 64;

// Each pixel is compared with the empty value by xor: zero where nothing is drawn.
bool ChunkIsBlack(const LumoraPixel* p, LumoraPixel empty) {
#if defined(__SSE2__)
    const __m128i e = _mm_set1_epi32(static_cast<int>(empty));
    const auto load = [&](size_t i) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), e);
    };
    __m128i any = _mm_setzero_si128();
    for (size_t i = 0; i < Chunk; i += 16) {
        __m128i a = _mm_or_si128(load(i), load(i + 4));
        __m128i b = _mm_or_si128(load(i + 8), load(i + 12));
        any = _mm_or_si128(any, _mm_or_si128(a, b));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
    const uint64_t e = uint64_t{empty} << 32 | empty;
    uint64_t any = 0;
    for (size_t i = 0; i < Chunk; i += 2) {
        uint64_t pair = 0;
        std::memcpy(&pair, p + i, sizeof pair);
        any |= pair ^ e;
    }
    return any == 0;
#endif
}

// Pixels begin..end of a row that starts at row_place (the place of its column 0).
void AppendDrawn(const LumoraPixel* row, uint32_t row_place, size_t begin, size_t end,
                 std::vector<uint32_t>& drawn, LumoraPixel empty) {
    for (size_t i = begin; i < end; ++i) {
        if (row[i] != empty) {
            drawn.push_back(row_place + static_cast<uint32_t>(i));
        }
    }
}

// A chunk with something drawn in it, 16 pixels (a cache line) at a time: a line with nothing
// drawn is passed over after one test, else a mask with a bit for each pixel that is not black.
void AppendDrawnChunk(const LumoraPixel* row, uint32_t row_place, size_t begin,
                      std::vector<uint32_t>& drawn, LumoraPixel empty) {
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi32(static_cast<int>(empty));
    for (size_t i = begin; i < begin + Chunk; i += 16) {
        const auto* line = reinterpret_cast<const __m128i*>(row + i);
        const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(line), none);
        const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(line + 1), none);
        const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(line + 2), none);
        const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(line + 3), none);
        const __m128i black = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        auto bits = static_cast<unsigned>(~_mm_movemask_epi8(black)) & 0xFFFFU;
        while (bits != 0) {
            drawn.push_back(row_place + static_cast<uint32_t>(i) +
                            static_cast<uint32_t>(__builtin_ctz(bits)));
            bits &= bits - 1;
        }
    }
#else
    AppendDrawn(row, row_place, begin, begin + Chunk, drawn, empty);
#endif
}

} // namespace

void FindDrawnPixels(std::span<const LumoraPixel> buffer, size_t pitch,
                     std::vector<uint32_t>& drawn, LumoraPixel empty) {
    const size_t whole = pitch - pitch % Chunk;
    const size_t rows = buffer.size() / pitch;
    for (size_t y = 0; y < rows; ++y) {
        const LumoraPixel* row = buffer.data() + y * pitch;
        const uint32_t row_place = PixelPlace(static_cast<uint32_t>(y), 0);
        for (size_t i = 0; i < whole; i += Chunk) {
            if (!ChunkIsBlack(row + i, empty)) {
                AppendDrawnChunk(row, row_place, i, drawn, empty);
            }
        }
        AppendDrawn(row, row_place, whole, pitch, drawn, empty);
    }
}

void EraseDrawnPixels(std::span<LumoraPixel> buffer, size_t pitch, std::span<const uint32_t> drawn,
                      LumoraPixel empty) {
    LumoraPixel* pixels = buffer.data();
    for (const uint32_t place : drawn) {
        pixels[PlaceIndex(place, pitch)] = empty;
    }
}

} // namespace lumora::host
