// The palette's random source: seeded from a clock by ResetShow, asked for values 0..399. The
// same seed gives the same values on every target and with every standard library.
#pragma once

#include <cstdint>
#include <optional>

namespace lumora {

void SeedRandomSourceFromClock();

// For tests: a fixed seed makes the palette refresh repeatable.
void SeedRandomSource(uint64_t seed);

// Uniform over 0..399, both included, without bias.
int32_t NextPaletteValue();

// One raw 64-bit output of the engine as a value 0..399, or nothing for the 2^64 mod 400 outputs
// that would bias the values (the source then draws again).
std::optional<int32_t> PaletteValueOf(uint64_t raw);

} // namespace lumora
