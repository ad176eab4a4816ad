/*
 * Checks PackColour against worked values: clamping of each channel, fractions, ties and values
 * that are not finite.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "floating_point_mode.h"
#include "pack_colour.h"

namespace lumora {
namespace {

struct PackCase {
    double red, green, blue;
    LumoraPixel expected;
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

class PackColourTest : public ::testing::TestWithParam<PackCase> {
  protected:
    // As a member it is in force before the test body runs, which the rounding cases depend on.
    ShowFloatingPointScope mode_;
};

TEST_P(PackColourTest, PacksWorkedValue) {
    const PackCase c = GetParam();
    EXPECT_EQ(PackColour(c.red, c.green, c.blue), c.expected)
        << std::hex << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// The words equal red x 65536 + green x 256 + blue after clamping to 0..255, so a fraction carries
// downward: 100.5 gives 0x64 and then 0x80. Ties go to even, 2.5 to 2 and 3.5 to 4, and NaN packs
// as 0.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, PackColourTest,
    ::testing::Values(PackCase{255, 255, 80, 0x00FFFF50}, PackCase{400, 400, 80, 0x00FFFF50},
                      PackCase{80, 400, 80, 0x0050FF50}, PackCase{320, 320, 0, 0x00FFFF00},
                      PackCase{-80, 120, 320, 0x000078FF}, PackCase{100.5, 0, 0, 0x00648000},
                      PackCase{254.5, 255, 0, 0x00FF7F00}, PackCase{200.75, 255, 255, 0x00C9BFFF},
                      PackCase{127.99999, 0, 0, 0x007FFFFF}, PackCase{0, 0.5, 0, 0x00000080},
                      PackCase{0, 0, 2.5, 0x00000002}, PackCase{0, 0, 3.5, 0x00000004},
                      PackCase{NaN, 10, 10, 0x00000A0A}, PackCase{NaN, NaN, NaN, 0},
                      PackCase{Inf, 0, 0, 0x00FF0000}, PackCase{-Inf, -Inf, Inf, 0x000000FF}));

} // namespace
} // namespace lumora
