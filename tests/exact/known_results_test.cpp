// The table and the digest of the x87's results, reproduced by the portable steps; where there is
// an x87, both are checked against it too, so that they cannot go stale.
#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "known_results_table.h"
#include "references.h"
#include "results_digest.h"

namespace lumora::exact::test {
namespace {

double AsDouble(uint64_t bits) {
    return std::bit_cast<double>(bits);
}
// Results are compared as patterns because == on doubles takes -0.0 for 0.0 and never finds a NaN
// equal to itself.
uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

// Steps supplies static Add, Subtract, Divide and Pack, so the same records judge the portable
// steps and the x87. A failed ASSERT leaves only this function; the test that called it carries
// on.
template <class Steps> void ExpectKnownResults() {
    for (const KnownSum& k : KnownSums) {
        ASSERT_EQ(Bits(Steps::Add(AsDouble(k.a), AsDouble(k.b))), k.sum)
            << std::hexfloat << AsDouble(k.a) << " + " << AsDouble(k.b);
        ASSERT_EQ(Bits(Steps::Subtract(AsDouble(k.a), AsDouble(k.b))), k.difference)
            << std::hexfloat << AsDouble(k.a) << " - " << AsDouble(k.b);
    }
    for (const KnownQuotient& k : KnownQuotients) {
        // The numerator is stored as a plain integer, so only the denominator is turned back from
        // its bits.
        ASSERT_EQ(Bits(Steps::Divide(k.numerator, AsDouble(k.denominator))), k.quotient)
            << std::hexfloat << k.numerator << " / " << AsDouble(k.denominator);
    }
    for (const KnownPack& k : KnownPacks) {
        ASSERT_EQ(Steps::Pack(AsDouble(k.red), AsDouble(k.green), AsDouble(k.blue)), k.pixel)
            << std::hexfloat << "(" << AsDouble(k.red) << ", " << AsDouble(k.green) << ", "
            << AsDouble(k.blue) << ")";
    }
}

TEST(KnownResultsTest, PortableStepsReproduceTheX87Table) {
    ExpectKnownResults<PortableSteps>();
}

// A single number stands for all the results, so a mismatch does not say which operands caused it.
TEST(KnownResultsTest, PortableStepsReproduceTheX87Digest) {
    EXPECT_EQ(ResultsDigest<PortableSteps>(DigestOperands), KnownResultsDigest);
}

#if LUMORA_TEST_HAS_X87
TEST(KnownResultsTest, TableAndDigestAreTheX87s) {
    // Named so that it lives until the test ends; an unnamed temporary would be gone before the
    // first check.
    const X87ShowMode mode;
    ExpectKnownResults<X87Steps>();
    EXPECT_EQ(ResultsDigest<X87Steps>(DigestOperands), KnownResultsDigest);
}
#endif

} // namespace
} // namespace lumora::exact::test
