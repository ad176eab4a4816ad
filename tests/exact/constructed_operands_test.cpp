// The constructed operands really are the hard cases: among them are sums and colour sums where
// rounding once in doubles gives another result than the extended step, and quotients whose
// 64-bit rounding ends exactly on a 53-bit tie.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "operands.h"
#include "portable_steps.h"

namespace lumora::exact::test {
namespace {

TEST(ConstructedOperandsTest, SumsIncludeDoubleRoundings) {
    int differ = 0;
    for (const SumOperands& o : NearTieSums(4)) {
        differ += Add(o.a, o.b) != o.a + o.b ? 1 : 0;
    }
    EXPECT_GE(differ, 100);
}

TEST(ConstructedOperandsTest, QuotientsIncludeRoundingsOntoTies) {
    int on_tie = 0;
    for (const QuotientOperands& o : NearTieQuotients(5)) {
        const Extended q =
            Quotient(ExtendedFromInteger(o.numerator), ExtendedFromDouble(o.denominator));
        on_tie += (q.Significand & 0x7FF) == 0x400 ? 1 : 0;
    }
    EXPECT_GE(on_tie, 100);
}

TEST(ConstructedOperandsTest, PacksIncludeSumsTheDoubleShortcutMisrounds) {
    int differ = 0;
    for (const PackOperands& o : NearHalfPacks(6)) {
        const double sum = (o.red * 65536.0 + o.green * 256.0) + o.blue;
        differ += static_cast<uint32_t>(std::llrint(sum)) != PackExtended(o.red, o.green, o.blue);
    }
    EXPECT_GE(differ, 100);
}

} // namespace
} // namespace lumora::exact::test
