#include "random_source.h"

#include <chrono>
#include <random>

#include "wide_integer.h"

namespace lumora {

namespace {

// Default-constructed until the first seeding, like a source nobody has seeded yet. The engine's
// output is fixed by the language for a given seed, on every target.
std::mt19937_64& Generator() {
    static std::mt19937_64 generator;
    return generator;
}

constexpr uint64_t PaletteValues = 400;
// 2^64 mod 400: that many low words of output x 400 would make some values likelier than others.
constexpr uint64_t BiasedLowWords = (0 - PaletteValues) % PaletteValues;

} // namespace

void SeedRandomSourceFromClock() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    SeedRandomSource(static_cast<uint64_t>(now));
}

void SeedRandomSource(uint64_t seed) {
    Generator().seed(seed);
}

// The high word of raw x 400 (multiply and shift). Each value 0..399 is the high word of exactly
// floor(2^64 / 400) products whose low word is at least 2^64 mod 400; the few others are refused.
std::optional<int32_t> PaletteValueOf(uint64_t raw) {
    const exact::Wide product = exact::WideProduct(raw, PaletteValues);
    if (product.Low < BiasedLowWords) {
        return std::nullopt;
    }
    return static_cast<int32_t>(product.High);
}

// The standard library's distributions differ from one library to the next, so the engine's raw
// 64-bit output is mapped by PaletteValueOf, drawing again when it refuses.
int32_t NextPaletteValue() {
    for (;;) {
        if (const std::optional<int32_t> value = PaletteValueOf(Generator()())) {
            return *value;
        }
    }
}

} // namespace lumora
