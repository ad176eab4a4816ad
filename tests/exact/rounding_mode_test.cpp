// The portable steps use integer arithmetic only, so the thread's rounding mode cannot change a
// single result: the same operands give the same bits under rounding toward zero (set with
// fesetround: the x87 and SSE on x86, the FPCR on aarch64) as under rounding to nearest.
#include <bit>
#include <cfenv>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "operands.h"
#include "references.h"

// WebAssembly always rounds to nearest: there is no other mode to try.
#if defined(FE_TOWARDZERO)

namespace lumora::exact::test {
namespace {

// Rounding toward zero for the scope, and the thread's mode back after it.
class TowardZero {
  public:
    TowardZero() : saved_(std::fegetround()), set_(std::fesetround(FE_TOWARDZERO) == 0) {}
    ~TowardZero() { std::fesetround(saved_); }
    TowardZero(const TowardZero&) = delete;
    TowardZero& operator=(const TowardZero&) = delete;
    bool Set() const { return set_; }

  private:
    int saved_;
    bool set_;
};

struct Operands {
    std::vector<SumOperands> sums;
    std::vector<QuotientOperands> quotients;
    std::vector<PackOperands> packs;
};

// Drawn once, under the thread's usual mode: the generators themselves use doubles.
Operands Draw() {
    Operands o;
    OperandSource source(RandomSeed(13));
    for (uint64_t i = 0; i < RandomOperandCount(300'000); ++i) {
        o.sums.push_back(source.RandomSum());
        o.quotients.push_back(source.RandomQuotient());
        o.packs.push_back(source.RandomPack());
    }
    const std::vector<SumOperands> near_ties = NearTieSums(RandomSeed(14));
    o.sums.insert(o.sums.end(), near_ties.begin(), near_ties.end());
    const std::vector<QuotientOperands> near_tie_quotients = NearTieQuotients(RandomSeed(15));
    o.quotients.insert(o.quotients.end(), near_tie_quotients.begin(), near_tie_quotients.end());
    const std::vector<PackOperands> near_halves = NearHalfPacks(RandomSeed(16));
    o.packs.insert(o.packs.end(), near_halves.begin(), near_halves.end());
    return o;
}

std::vector<uint64_t> Results(const Operands& o) {
    std::vector<uint64_t> bits;
    for (const SumOperands& s : o.sums) {
        bits.push_back(std::bit_cast<uint64_t>(PortableSteps::Add(s.a, s.b)));
        bits.push_back(std::bit_cast<uint64_t>(PortableSteps::Subtract(s.a, s.b)));
    }
    for (const QuotientOperands& q : o.quotients) {
        bits.push_back(std::bit_cast<uint64_t>(PortableSteps::Divide(q.numerator, q.denominator)));
    }
    for (const PackOperands& p : o.packs) {
        bits.push_back(PortableSteps::Pack(p.red, p.green, p.blue));
    }
    return bits;
}

TEST(RoundingModeTest, PortableStepsGiveTheSameBitsTowardZero) {
    const Operands operands = Draw();
    const std::vector<uint64_t> nearest = Results(operands);
    std::vector<uint64_t> toward_zero;
    {
        const TowardZero mode;
        ASSERT_TRUE(mode.Set());
        toward_zero = Results(operands);
    }
    ASSERT_EQ(nearest.size(), toward_zero.size());
    for (size_t i = 0; i < nearest.size(); ++i) {
        ASSERT_EQ(nearest[i], toward_zero[i]) << "result " << i;
    }
}

} // namespace
} // namespace lumora::exact::test

#endif
