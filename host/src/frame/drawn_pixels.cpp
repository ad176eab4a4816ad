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

} // namespace

void FindDrawnPixels(std::span<const LumoraPixel> buffer, std::vector<uint32_t>& drawn) {
    const LumoraPixel* pixels = buffer.data();
    const size_t whole = buffer.size() - buffer.size() % Chunk;
    for (size_t i = 0; i < whole; i += Chunk) {
        if (!ChunkIsBlack(pixels + i)) {
            AppendDrawn(pixels, i, i + Chunk, drawn);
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
