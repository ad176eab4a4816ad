#include "random_source.h"

#include <chrono>
#include <random>

namespace lumora {

namespace {

// Default-constructed until the first seeding, like a source nobody has seeded yet.
std::mt19937_64& Generator() {
    static std::mt19937_64 generator;
    return generator;
}

} // namespace

void SeedRandomSourceFromClock() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    SeedRandomSource(static_cast<uint64_t>(now));
}

void SeedRandomSource(uint64_t seed) {
    Generator().seed(seed);
}

int32_t NextPaletteValue() {
    std::uniform_int_distribution<int32_t> palette_value(0, 399);
    return palette_value(Generator());
}

} // namespace lumora
