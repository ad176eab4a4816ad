// The palette's random values: the same from the same seed on every target and standard library,
// every value 0..399 equally likely.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "random_source.h"

namespace lumora {
namespace {

// The first values from two seeds. Every target's test run checks these same numbers.
TEST(RandomSourceTest, FixedSeedDrawsTheSameValuesEverywhere) {
    const struct {
        uint64_t seed;
        int32_t values[12];
    } cases[] = {
        {1, {53, 54, 180, 8, 140, 364, 188, 29, 227, 254, 35, 222}},
        {7, {301, 379, 46, 356, 56, 22, 333, 360, 102, 287, 302, 238}},
    };
    for (const auto& c : cases) {
        SeedRandomSource(c.seed);
        for (int32_t expected : c.values) {
            EXPECT_EQ(NextPaletteValue(), expected) << "seed " << c.seed;
        }
    }
}

// raw x 400 has a low word below 2^64 mod 400 = 16 exactly for raw = k x 2^60 (k = 0..15): those
// are refused; their neighbours give 25k - 1 and 25k, and the largest output gives 399.
TEST(RandomSourceTest, RefusesExactlyTheOutputsThatWouldBias) {
    for (uint64_t k = 0; k < 16; ++k) {
        const uint64_t refused = k << 60;
        EXPECT_EQ(PaletteValueOf(refused), std::nullopt) << "k " << k;
        EXPECT_EQ(PaletteValueOf(refused + 1), static_cast<int32_t>(25 * k)) << "k " << k;
        if (k > 0) {
            EXPECT_EQ(PaletteValueOf(refused - 1), static_cast<int32_t>(25 * k - 1)) << "k " << k;
        }
    }
    EXPECT_EQ(PaletteValueOf(~uint64_t{0}), 399);
}

} // namespace
} // namespace lumora
