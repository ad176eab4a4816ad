// Operands for the differential tests of the extended steps: random ones of every kind the steps
// can meet, constructed ones that sit on, just above or just below a rounding tie, and the
// boundaries of the double shortcuts that run in front of the extended steps.
//
// Every generator draws from std::mt19937_64 with its own arithmetic on the raw output, so the
// same seed gives the same operands on every target and standard library.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lumora::exact::test {

inline uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

// A NaN whose quiet bit is clear.
inline bool IsSignallingNaN(double value) {
    return std::isnan(value) && (Bits(value) & (uint64_t{1} << 51)) == 0;
}

struct SumOperands {
    double a;
    double b;
};

struct QuotientOperands {
    int64_t numerator;
    double denominator;
};

// Clamped channels, each 0..255.
struct PackOperands {
    double red;
    double green;
    double blue;
};

class OperandSource {
  public:
    explicit OperandSource(uint64_t seed) : bits_(seed) {}

    SumOperands RandomSum();
    QuotientOperands RandomQuotient();
    PackOperands RandomPack();

  private:
    uint64_t Below(uint64_t bound) { return bits_() % bound; }
    double Fraction();
    double InBinade(int exponent);
    double WithRandomSign(double value);
    double RandomDouble();
    int64_t RandomNumerator();
    double RandomDenominator();
    double RandomChannel();

    std::mt19937_64 bits_;
};

// Sums whose exact value lies on, a unit above or below a tie of the 64-bit rounding, and those
// where the 64-bit rounding lands on (or carries across) a tie of the 53-bit one; each as a + b in
// both orders and negated. Also the sums whose smaller operand lies wholly below the 64-bit
// rounding point, where only a sticky bit is left of it.
std::vector<SumOperands> NearTieSums(uint64_t seed);

// Quotients whose remainder lies half a unit of 2^-53 of the divisor from a tie of the 64-bit
// rounding (a 63-bit whole number over a double cannot hit one exactly), among them those whose
// 64-bit rounding lands on a tie of the 53-bit one.
std::vector<QuotientOperands> NearTieQuotients(uint64_t seed);

// Channels whose colour sum lies on, or within a few units of the 64-bit rounding of, a half
// (the integer rounding's tie) and 2^-20 from it, the bound of the double shortcut; and channels
// whose first sum red * 65536 + green * 256 is itself a 64-bit tie.
std::vector<PackOperands> NearHalfPacks(uint64_t seed);

// The values the shortcuts switch at (|a| = 1/16, 255.5), the steps the show takes (80, 0.05,
// 0.01, the pulse steps), zeros of both signs, subnormals, the largest doubles, infinities and
// NaNs: every pair of them.
std::vector<SumOperands> BoundarySums();
std::vector<QuotientOperands> BoundaryQuotients();
std::vector<PackOperands> BoundaryPacks();

// LUMORA_EXACT_OPERANDS, when set, replaces the default count of random operands per test;
// LUMORA_EXACT_SEED replaces the default seed.
uint64_t RandomOperandCount(uint64_t default_count);
uint64_t RandomSeed(uint64_t default_seed);

} // namespace lumora::exact::test
