#include "frame/drawn_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace lumora::host {

namespace {

// Pixels looked at together: a frame is mostly black, so whole chunks are passed over after one
// test. The scan reads the whole buffer once; it runs at memory speed.
constexpr size_t Chunk = 64;

bool ChunkIsBlack(const LumoraPixel* p) {
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (size_t i = 0; i < Chunk; i += 16) {
        __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4)));
        __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 12)));
        any = _mm_or_si128(any, _mm_or_si128(a, b));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t any = 0;
    for (size_t i = 0; i < Chunk; i += 2) {
        uint64_t pair = 0;
        std::memcpy(&pair, p + i, sizeof pair);
        any |= pair;
    }
    return any == 0;
#endif
}

void AppendDrawn(const LumoraPixel* pixels, size_t begin, size_t end,
                 std::vector<uint32_t>& drawn) {
    for (size_t i = begin; i < end; ++i) {
        if (pixels[i] != 0) {
            drawn.push_back(static_cast<uint32_t>(i));
        }
    }
}

// A chunk with something drawn in it, 16 pixels (a cache line) at a time: a line with nothing
// drawn is passed over after one test, else a mask with a bit for each pixel that is not black.
void AppendDrawnChunk(const LumoraPixel* pixels, size_t begin, std::vector<uint32_t>& drawn) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = begin; i < begin + Chunk; i += 16) {
        const auto* line = reinterpret_cast<const __m128i*>(pixels + i);
        const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(line), zero);
        const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(line + 1), zero);
        const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(line + 2), zero);
        const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(line + 3), zero);
        const __m128i black = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        auto bits = static_cast<unsigned>(~_mm_movemask_epi8(black)) & 0xFFFFU;
        while (bits != 0) {
            drawn.push_back(static_cast<uint32_t>(i) + static_cast<uint32_t>(__builtin_ctz(bits)));
            bits &= bits - 1;
        }
    }
#else
    AppendDrawn(pixels, begin, begin + Chunk, drawn);
#endif
}

} // namespace

void FindDrawnPixels(std::span<const LumoraPixel> buffer, std::vector<uint32_t>& drawn) {
    const LumoraPixel* pixels = buffer.data();
    const size_t whole = buffer.size() - buffer.size() % Chunk;
    for (size_t i = 0; i < whole; i += Chunk) {
        if (!ChunkIsBlack(pixels + i)) {
            AppendDrawnChunk(pixels, i, drawn);
        }
    }
    AppendDrawn(pixels, whole, buffer.size(), drawn);
}

void EraseDrawnPixels(std::span<LumoraPixel> buffer, std::span<const uint32_t> drawn) {
    for (const uint32_t index : drawn) {
        buffer[index] = 0;
    }
}

} // namespace lumora::host
