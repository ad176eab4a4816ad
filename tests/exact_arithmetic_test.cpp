// The double-precision shortcuts must give exactly what the extended steps give.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "cross_mark.h"
#include "floating_point_mode.h"
#include "hue_cycle_scope.h"

namespace lumora {
namespace {

// GoogleTest builds a new fixture for each test, so each one enters the floating-point scope
// afresh and draws from the same seed, whatever tests ran before it. The helpers use ASSERT, which
// returns from the helper and not from the test: after a mismatch the loops go on and report later
// ones too.
class ExactArithmeticTest : public ::testing::Test {
  protected:
    void ExpectSamePack(double r, double g, double b) {
        // Both packers get the same clamped channels, so a mismatch comes from the packing and not
        // from the clamping.
        r = ClampChannel(r);
        g = ClampChannel(g);
        b = ClampChannel(b);
        ASSERT_EQ(PackClamped(r, g, b), PackExtended(r, g, b))
            << std::hexfloat << "(" << r << ", " << g << ", " << b << ")";
    }

    void ExpectSameLess80(double a) {
        const double fast = Less80(a);
        const double extended = Subtract(a, 80.0);
        // Bytes are compared because == would take -0.0 for 0.0 and would fail on two identical
        // NaNs.
        ASSERT_EQ(std::memcmp(&fast, &extended, sizeof fast), 0) << std::hexfloat << a;
        // ArmChannel must equal the two separate steps, subtracting 80 and then clamping, so it is
        // held against the extended difference just computed.
        const double arm = ArmChannel(a);
        const double clamped = ClampChannel(extended);
        ASSERT_EQ(std::memcmp(&arm, &clamped, sizeof arm), 0) << std::hexfloat << "arm of " << a;
    }

    // Held for the fixture's whole life, so the test bodies and the helpers compute inside the
    // scope.
    ShowFloatingPointScope mode_;
    std::mt19937_64 random_{20261214};
};

TEST_F(ExactArithmeticTest, PackingAgreesOnHalfwaySums) {
    // Sums a hair either side of k + 0.5, and exactly on it, in every byte.
    for (double half : {0.5, 127.5, 254.5}) {
        for (double nudge : {0.0, 0x1p-40, -0x1p-40, 0x1p-30, -0x1p-30, 0x1p-20, -0x1p-20}) {
            // The packed sum is red * 65536 + green * 256 + blue, so dividing half by a channel's
            // weight puts the same half into the sum. Dividing by a power of two is exact here:
            // 127.5 / 256 = 0.498046875, which green's weight turns back into 127.5. The nudge is
            // not divided, so in green and red it reaches the sum 256 and 65536 times larger.
            ExpectSamePack(0, 0, half + nudge);
            ExpectSamePack(0, half / 256 + nudge, 0);
            ExpectSamePack(half / 65536 + nudge, 0, 0);
            ExpectSamePack(200.0, 3.0 + nudge, half);
            ExpectSamePack(254.0 + half / 65536, 255.0, 255.0 - nudge);
        }
    }
}

// Blue chosen so the exact sum lands within a few units in the last place of a half, where the
// double sum's own rounding can put it on the wrong side. The operands are built in long double
// (64 bits or more of significand, whatever the target has).
TEST_F(ExactArithmeticTest, PackingAgreesNearHalves) {
    std::uniform_real_distribution<double> channel(0.0, 255.0);
    std::uniform_int_distribution<int> above(1, 200);
    std::uniform_int_distribution<int> ulps(-4, 4);
    for (int i = 0; i < 1'000'000; ++i) {
        const double r = channel(random_);
        const double g = channel(random_);
        const long double red_green =
            static_cast<long double>(r) * 65536 + static_cast<long double>(g) * 256;
        // Blue comes out between 0.5 and 200.5, so clamping does not disturb the sum. If red_green
        // ends in .25 and above gives 10, blue is 10.25 and the sum ends in .5.
        const long double half = std::floor(red_green) + above(random_) + 0.5L;
        double b = static_cast<double>(half - red_green);
        // Moves b by up to four neighbouring doubles, upwards for a positive count and downwards
        // for a negative one; zero leaves it where it is.
        for (int step = ulps(random_); step != 0; step -= step > 0 ? 1 : -1) {
            b = std::nextafter(b, step > 0 ? 256.0 : 0.0);
        }
        ExpectSamePack(r, g, b);
    }
}

TEST_F(ExactArithmeticTest, PackingAgreesOnRandomChannels) {
    // The range runs past both 0 and 255, so clamped and unclamped channels mix.
    std::uniform_real_distribution<double> channel(-10.0, 265.0);
    std::uniform_int_distribution<uint64_t> bits;
    for (int i = 0; i < 1'000'000; ++i) {
        ExpectSamePack(channel(random_), channel(random_), channel(random_));
        // Any bit pattern: tiny, huge, subnormal, NaN, infinite.
        double r, g, b;
        const uint64_t words[3] = {bits(random_), bits(random_), bits(random_)};
        std::memcpy(&r, &words[0], 8);
        std::memcpy(&g, &words[1], 8);
        std::memcpy(&b, &words[2], 8);
        ExpectSamePack(r, g, b);
        // Scaling by 2^-1000 brings a finite r below 2^24 in magnitude, so red falls at or around
        // 100 far more often than raw bits would put it there, while NaN and infinity stay what
        // they are. The comparison is false for a NaN b, which becomes 0.5 like the large values.
        ExpectSamePack(std::ldexp(r, -1000) + 100, g, std::fabs(b) < 256 ? b : 0.5);
    }
}

// The hue cycle from pure red, green about to rise.
constexpr HueCycleState HueCycleStart{255.0, 0.0, 0.0, 0, 0, 0, 0, 1, 0};

TEST_F(ExactArithmeticTest, PackingAgreesAlongTheHueCycle) {
    HueCycleState hue = HueCycleStart;
    for (int column = 0; column < 100'000; ++column) {
        StepHueCycle(hue);
        // Each channel is taken both as it is and less 80, which gives eight mixes per column.
        // Each mix is packed in two channel orders, so the same value is tried under different
        // weights.
        for (double r : {hue.Red, Less80(hue.Red)}) {
            for (double g : {hue.Green, Less80(hue.Green)}) {
                for (double b : {hue.Blue, Less80(hue.Blue)}) {
                    ExpectSamePack(r, g, b);
                    ExpectSamePack(b, r, g);
                }
            }
        }
    }
}

TEST_F(ExactArithmeticTest, Less80AndArmChannelAgreeAtEveryMagnitude) {
    // The list holds both zeros, the smallest subnormal, 0x1p-4 with the double just below it, and
    // 80 with its two neighbours, where the difference is zero or tiny and its sign and last bits
    // matter.
    for (double a : {0.0,
                     -0.0,
                     0x1p-4,
                     -0x1p-4,
                     0x1.fffffffffffffp-5,
                     1e-300,
                     -1e-300,
                     5e-324,
                     80.0,
                     79.95,
                     std::nextafter(80.0, 0.0),
                     std::nextafter(80.0, 81.0),
                     -0.03125,
                     335.0,
                     0.05,
                     255.05,
                     1530.0,
                     -1e300,
                     1e300,
                     std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        ExpectSameLess80(a);
    }
    std::uniform_int_distribution<uint64_t> bits;
    // Drawing the exponent separately spreads the values over many magnitudes, up to 2 * 2^12 =
    // 8192; a plain uniform draw would hardly ever give small ones.
    std::uniform_int_distribution<int> exponent(-80, 12);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    for (int i = 0; i < 2'000'000; ++i) {
        ExpectSameLess80(std::ldexp(mantissa(random_), exponent(random_)));
        // Raw bit patterns reach the remaining exponents and NaNs, whose payloads must match as
        // well because the helper compares bytes.
        double any;
        const uint64_t word = bits(random_);
        std::memcpy(&any, &word, 8);
        ExpectSameLess80(any);
    }
}

TEST_F(ExactArithmeticTest, HueStepAgreesAtEveryMagnitude) {
    // The ASSERT inside returns from the lambda alone, so later values are still tried after a
    // mismatch.
    const auto expect_same = [](double a) {
        for (double step : {0.05, -0.05}) {
            const double fast = AddHueStep(a, step);
            const double extended = Add(a, step);
            ASSERT_EQ(std::memcmp(&fast, &extended, sizeof fast), 0)
                << std::hexfloat << a << " + " << step;
        }
    };
    // 255.49999999999997 is the double just below 255.5. 1e-17 is about 1.4 units in the last
    // place of 0.05, so adding it changes the last bits of the sum and shows how they are rounded.
    for (double a : {0.0, 0x1p-4, 0x1.fffffffffffffp-5, 255.5, 255.49999999999997, 255.05, 1e-17,
                     -1e-17, 300.0, std::numeric_limits<double>::quiet_NaN()}) {
        expect_same(a);
    }
    HueCycleState hue = HueCycleStart;
    for (int column = 0; column < 100'000; ++column) {
        // The state carries over from column to column, so the channels tested hold the rounding
        // built up by the steps before.
        StepHueCycle(hue);
        expect_same(hue.Red);
        expect_same(hue.Green);
        expect_same(hue.Blue);
    }
    std::uniform_int_distribution<int> exponent(-70, 9);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    for (int i = 0; i < 2'000'000; ++i) {
        expect_same(std::ldexp(mantissa(random_), exponent(random_)));
    }
}

} // namespace
} // namespace lumora
