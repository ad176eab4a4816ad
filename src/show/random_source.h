// The palette's random source: seeded from a clock by ResetShow, asked for values 0..399.
#pragma once

#include <cstdint>

namespace lumora {

void SeedRandomSourceFromClock();

// For tests: a fixed seed makes the palette refresh repeatable.
void SeedRandomSource(uint64_t seed);

// Uniform over 0..399, both included, without modulo bias.
int32_t NextPaletteValue();

} // namespace lumora
