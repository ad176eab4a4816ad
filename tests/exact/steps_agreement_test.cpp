// The portable steps against each reference there is on this target, bit for bit: random
// operands of every kind, constructed near-ties, and the shortcuts' boundaries.
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "operands.h"
#include "references.h"

// A target with neither reference (WebAssembly) checks the table of the x87's results only.
#if LUMORA_TEST_HAS_X87 || defined(LUMORA_EXACT_MULTIPRECISION)

namespace lumora::exact::test {
namespace {

// Runs the portable steps and one Reference on the same operands and compares what they give.
// Reference supplies the steps, the floating-point mode held during a test, the default operand
// count and whether NaN payloads are comparable. The Same helpers return an AssertionResult, so
// the ASSERT_TRUE in a test body stops at the first mismatch and prints its operands.
template <class Reference> class StepsAgreementTest : public ::testing::Test {
  protected:
    // Compares bits because == would take +0 and -0 as equal and a NaN as unequal to itself.
    // Without payloads, a NaN reference accepts whichever NaN the portable step gives, but a
    // portable NaN against a number still fails below.
    static bool SameDouble(double portable, double reference) {
        if (!Reference::KeepsNaNPayload && std::isnan(reference)) {
            return std::isnan(portable);
        }
        return Bits(portable) == Bits(reference);
    }

    // Add(a, b) and Subtract(a, -b): the same exact sum through both entries.
    static ::testing::AssertionResult SameSum(SumOperands o) {
        // Of two NaNs with a signalling one the x87 gives the one the compiler loads first.
        if (std::isnan(o.a) && std::isnan(o.b) && (IsSignallingNaN(o.a) || IsSignallingNaN(o.b))) {
            // Counts as agreement without running a step, whichever reference is in use.
            return ::testing::AssertionSuccess();
        }
        const double add = PortableSteps::Add(o.a, o.b);
        const double add_reference = Reference::Add(o.a, o.b);
        // Negation flips only the sign bit: for a = 1, b = 0.5 this is 1 - (-0.5) = 1.5, as in the
        // addition. Each entry is held to its own reference, not to the other entry, since a NaN b
        // reaches them with opposite signs.
        const double subtract = PortableSteps::Subtract(o.a, -o.b);
        const double subtract_reference = Reference::Subtract(o.a, -o.b);
        if (SameDouble(add, add_reference) && SameDouble(subtract, subtract_reference)) {
            return ::testing::AssertionSuccess();
        }
        // Hexfloat shows every bit of a finite value; the default six digits could print two
        // neighbouring doubles alike.
        return ::testing::AssertionFailure()
               << std::hexfloat << o.a << " + " << o.b << ": " << add << ", reference "
               << add_reference << "; " << o.a << " - " << -o.b << ": " << subtract
               << ", reference " << subtract_reference;
    }

    static ::testing::AssertionResult SameQuotient(QuotientOperands o) {
        const double portable = PortableSteps::Divide(o.numerator, o.denominator);
        const double reference = Reference::Divide(o.numerator, o.denominator);
        if (SameDouble(portable, reference)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << std::hexfloat << o.numerator << " / " << o.denominator << ": " << portable
               << ", reference " << reference;
    }

    static ::testing::AssertionResult SamePack(PackOperands o) {
        const uint32_t portable = PortableSteps::Pack(o.red, o.green, o.blue);
        const uint32_t reference = Reference::Pack(o.red, o.green, o.blue);
        if (portable == reference) {
            return ::testing::AssertionSuccess();
        }
        // Hex puts each whole channel in two digits: (255, 128, 1) packs to ff8001.
        return ::testing::AssertionFailure()
               << std::hexfloat << "(" << o.red << ", " << o.green << ", " << o.blue
               << "): " << std::hex << portable << ", reference " << reference;
    }

    static uint64_t Count() { return RandomOperandCount(Reference::DefaultOperands); }

    // Lives as long as the fixture, so a mode it sets is in force before the test body starts and
    // is put back after it ends.
    typename Reference::Mode mode_;
};

using References = ::testing::Types<
#if LUMORA_TEST_HAS_X87
    X87Steps
#endif
#if LUMORA_TEST_HAS_X87 && defined(LUMORA_EXACT_MULTIPRECISION)
    ,
#endif
#if defined(LUMORA_EXACT_MULTIPRECISION)
    MultiprecisionSteps
#endif
    >;
TYPED_TEST_SUITE(StepsAgreementTest, References);

TYPED_TEST(StepsAgreementTest, RandomSums) {
    // The seed does not depend on Reference, so every reference meets the same stream of operands.
    OperandSource source(RandomSeed(1));
    for (uint64_t i = 0; i < this->Count(); ++i) {
        // `this->` is required: the fixture is a dependent base, where unqualified names are not
        // looked up.
        ASSERT_TRUE(this->SameSum(source.RandomSum()));
    }
}

TYPED_TEST(StepsAgreementTest, RandomQuotients) {
    OperandSource source(RandomSeed(2));
    for (uint64_t i = 0; i < this->Count(); ++i) {
        ASSERT_TRUE(this->SameQuotient(source.RandomQuotient()));
    }
}

TYPED_TEST(StepsAgreementTest, RandomPacks) {
    OperandSource source(RandomSeed(3));
    for (uint64_t i = 0; i < this->Count(); ++i) {
        ASSERT_TRUE(this->SamePack(source.RandomPack()));
    }
}

TYPED_TEST(StepsAgreementTest, ConstructedSums) {
    // The operand count has no effect on constructed cases; the whole list runs.
    std::vector<SumOperands> cases = NearTieSums(RandomSeed(4));
    const std::vector<SumOperands> bounds = BoundarySums();
    cases.insert(cases.end(), bounds.begin(), bounds.end());
    for (const SumOperands& o : cases) {
        ASSERT_TRUE(this->SameSum(o));
    }
}

TYPED_TEST(StepsAgreementTest, ConstructedQuotients) {
    std::vector<QuotientOperands> cases = NearTieQuotients(RandomSeed(5));
    const std::vector<QuotientOperands> bounds = BoundaryQuotients();
    cases.insert(cases.end(), bounds.begin(), bounds.end());
    for (const QuotientOperands& o : cases) {
        ASSERT_TRUE(this->SameQuotient(o));
    }
}

// At a half, both sides must go to the even integer: (0, 0, 0.5) packs to 0, and (0, 0, 1.5) to 2.
TYPED_TEST(StepsAgreementTest, ConstructedPacks) {
    std::vector<PackOperands> cases = NearHalfPacks(RandomSeed(6));
    const std::vector<PackOperands> bounds = BoundaryPacks();
    cases.insert(cases.end(), bounds.begin(), bounds.end());
    for (const PackOperands& o : cases) {
        ASSERT_TRUE(this->SamePack(o));
    }
}

} // namespace
} // namespace lumora::exact::test

#endif
