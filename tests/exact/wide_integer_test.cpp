// The hand-written 128-by-64 division and 64-by-64 product against the compiler's 128-bit
// integers.
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "operands.h"
#include "wide_integer.h"

namespace lumora::exact {
namespace {

using Uint128 = unsigned __int128;

::testing::AssertionResult SameDivision(Wide numerator, uint64_t divisor) {
    // High is widened before the shift, since shifting a 64-bit value by 64 is undefined.
    const Uint128 n = (Uint128{numerator.High} << 64) | numerator.Low;
    const QuotientRemainder by_hand = DivideWideByHand(numerator, divisor);
    // The cast keeps the whole quotient as long as numerator.High is below divisor, a precondition
    // that both callers below keep.
    const uint64_t quotient = static_cast<uint64_t>(n / divisor);
    // The remainder is worked out modulo 2^64. The product may wrap, but the true remainder is
    // below divisor and so fits 64 bits, and the wrapped difference equals it.
    if (by_hand.Quotient == quotient && by_hand.Remainder == numerator.Low - quotient * divisor) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hex << numerator.High << ":" << numerator.Low << " / " << divisor << " gives "
           << by_hand.Quotient << " remainder " << by_hand.Remainder;
}

TEST(WideDivisionTest, ByHandAgreesAtTheEdges) {
    const uint64_t max = ~uint64_t{0};
    const uint64_t divisors[] = {1,
                                 2,
                                 3,
                                 0xFFFFFFFF,
                                 0x100000000,
                                 0x100000001,
                                 uint64_t{1} << 63,
                                 (uint64_t{1} << 63) + 1,
                                 max - 1,
                                 max};
    for (const uint64_t d : divisors) {
        // High stops at d - 1, the largest value whose quotient still fits 64 bits. For d = 1 all
        // three choices are 0.
        for (const uint64_t high : {uint64_t{0}, d / 2, d - 1}) {
            for (const uint64_t low : {uint64_t{0}, uint64_t{1}, uint64_t{1} << 63, max}) {
                ASSERT_TRUE(SameDivision({high, low}, d));
            }
        }
    }
}

// Divisors of every length, numerators just below divisor * 2^64, where the digit estimates
// need their corrections most.
TEST(WideDivisionTest, ByHandAgreesOnRandomOperands) {
    std::mt19937_64 bits(test::RandomSeed(7));
    for (uint64_t i = 0; i < test::RandomOperandCount(1'000'000); ++i) {
        // The shift of 0 to 63 varies the divisor's length, and the low bit set keeps it from
        // being zero.
        const uint64_t divisor = (bits() >> (bits() % 64)) | 1;
        const uint64_t below = bits() % 4;
        // Even rounds draw high anywhere below divisor, odd rounds from its top few values. The
        // inner remainder stops small divisors from wrapping: divisor 3 with below 3 gives 3 - 1 -
        // 0 = 2.
        const uint64_t high = i % 2 == 0 ? bits() % divisor : divisor - 1 - below % divisor;
        ASSERT_TRUE(SameDivision({high, bits()}, divisor));
    }
}

::testing::AssertionResult SameProduct(uint64_t a, uint64_t b) {
    // One factor is widened first; a plain 64-bit product would lose the high half being checked.
    const Uint128 product = Uint128{a} * b;
    const Wide by_hand = WideProductByHand(a, b);
    if (by_hand.High == static_cast<uint64_t>(product >> 64) &&
        by_hand.Low == static_cast<uint64_t>(product)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hex << a << " * " << b << " gives " << by_hand.High << ":" << by_hand.Low;
}

// Every carry of the middle digit: factors of all ones, single bits, and random ones.
TEST(WideProductTest, ByHandAgreesWithTheCompiler) {
    const uint64_t edges[] = {0,
                              1,
                              2,
                              400,
                              0xFFFFFFFF,
                              0x100000000,
                              0xFFFFFFFF00000000,
                              uint64_t{1} << 63,
                              ~uint64_t{0} - 1,
                              ~uint64_t{0}};
    for (const uint64_t a : edges) {
        // Both orders of each pair are tried, so a carry mishandled for one factor alone shows up.
        // The largest pair, all ones squared, gives High = 2^64 - 2 and Low = 1.
        for (const uint64_t b : edges) {
            ASSERT_TRUE(SameProduct(a, b));
        }
    }
    std::mt19937_64 bits(test::RandomSeed(8));
    for (uint64_t i = 0; i < test::RandomOperandCount(1'000'000); ++i) {
        // Shifting the first factor brings in short operands, which unshifted 64-bit draws would
        // almost never give.
        ASSERT_TRUE(SameProduct(bits() >> (bits() % 64), bits()));
    }
}

} // namespace
} // namespace lumora::exact
