#include "operands.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace lumora::exact::test {

namespace {

// The constructions below work on exact sums of up to 125 bits; the test code may use the
// compiler's 128-bit integers (every target the tests build for has them).
using Int128 = __int128;
using Uint128 = unsigned __int128;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr uint64_t Bit52 = uint64_t{1} << 52;
constexpr uint64_t Low53 = (uint64_t{1} << 53) - 1;

double FromBits(uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// An integer below 2^53 times 2^scale, exactly (the caller keeps the result representable).
double Scaled(uint64_t integer, int scale) {
    return std::ldexp(static_cast<double>(integer), scale);
}

// Appends a + b as given, swapped and negated.
void AppendVariants(std::vector<SumOperands>& out, double a, double b) {
    out.push_back({a, b});
    out.push_back({b, a});
    out.push_back({-a, -b});
}

} // namespace

double OperandSource::Fraction() {
    return static_cast<double>(bits_() >> 11) * 0x1p-53;
}

// A random double in [2^exponent, 2^(exponent + 1)), or its subnormal rounding. (The exponent is
// drawn before the call: the order of a call's arguments is the compiler's, and the operands must
// come out the same with every compiler.)
double OperandSource::InBinade(int exponent) {
    return std::ldexp(1.0 + Fraction(), exponent);
}

double OperandSource::WithRandomSign(double value) {
    return (bits_() & 1) != 0 ? -value : value;
}

// A double of every kind, weighted towards the values the show computes with.
double OperandSource::RandomDouble() {
    switch (Below(7)) {
    case 0:
        return FromBits(bits_()); // any pattern: NaNs, infinities, subnormals, huge and tiny
    case 1:                       // any exponent, subnormals included
        return WithRandomSign(InBinade(static_cast<int>(Below(2100)) - 1076));
    case 2:
        return -300.0 + Fraction() * 1900.0; // channel values, gradient quotients
    case 3:
        return static_cast<double>(static_cast<int64_t>(Below(12000)) - 2000) * 0.05; // hue-like
    case 4:
        return static_cast<double>(static_cast<int64_t>(Below(2001)) - 1000);
    case 5: // around the shortcuts' bounds 1/16 and 255.5
        return WithRandomSign(InBinade(static_cast<int>(Below(16)) - 8));
    default:
        return WithRandomSign(InBinade(static_cast<int>(Below(140)) - 70));
    }
}

SumOperands OperandSource::RandomSum() {
    const double a = RandomDouble();
    if (!std::isfinite(a) || a == 0.0) {
        return {a, RandomDouble()};
    }
    switch (Below(4)) {
    case 0:
        return {a, RandomDouble()};
    case 3: { // nearly cancelling: -a with its low bits changed
        const uint64_t flip = (uint64_t{1} << 63) | (bits_() & 0xFFFFF);
        return {a, FromBits(std::bit_cast<uint64_t>(a) ^ flip)};
    }
    default: { // exponents up to 140 apart: where the two roundings and the sticky bit act
        const int gap = static_cast<int>(Below(141));
        return {a, WithRandomSign(InBinade(std::ilogb(a) - gap))};
    }
    }
}

int64_t OperandSource::RandomNumerator() {
    switch (Below(6)) {
    case 0: { // the gradient's column products
        const int64_t column = static_cast<int64_t>(Below(8192)) + 1;
        const int64_t factors[] = {12, 6, 2};
        return factors[Below(3)] * column;
    }
    case 1:
        return static_cast<int64_t>(Below(17)) - 8;
    case 2: {
        const int64_t extremes[] = {
            std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
            std::numeric_limits<int64_t>::min() + 1, (int64_t{1} << 53) + 1};
        return extremes[Below(4)];
    }
    default: // any length of bits, either sign
        return static_cast<int64_t>(bits_()) >> Below(64);
    }
}

double OperandSource::RandomDenominator() {
    switch (Below(6)) {
    case 0: // the gradient's divisor, 1.00 grown by 0.01 steps
        return 1.0 + static_cast<double>(Below(2000)) * 0.01;
    case 1: // large: quotients of small numerators reach the subnormal range
        return WithRandomSign(InBinade(1019 + static_cast<int>(Below(5))));
    case 2: // tiny: quotients that overflow
        return WithRandomSign(InBinade(-1074 + static_cast<int>(Below(140))));
    default:
        return RandomDouble();
    }
}

QuotientOperands OperandSource::RandomQuotient() {
    const double denominator = RandomDenominator();
    if (std::fabs(denominator) >= 0x1p1019 && Below(2) == 0) {
        return {static_cast<int64_t>(Below(4)) + 1, denominator};
    }
    return {RandomNumerator(), denominator};
}

double OperandSource::RandomChannel() {
    switch (Below(8)) {
    case 0:
        return static_cast<double>(Below(256));
    case 1:
        return static_cast<double>(Below(255)) + 0.5;
    case 2:
        return static_cast<double>(Below(5101)) * 0.05; // hue-like
    case 3:                                             // tiny, subnormals included
        return InBinade(-static_cast<int>(Below(1080)));
    case 4:
        return Below(2) == 0 ? 0.0 : 255.0;
    default:
        return Fraction() * 255.0;
    }
}

PackOperands OperandSource::RandomPack() {
    return {RandomChannel(), RandomChannel(), RandomChannel()};
}

namespace {

// a = head * 2^(scale + 53), b = the rest: the exact sum (head * 2^53 + rest) * 2^scale, split
// once with the head cut off and once with it rounded up (a negative rest).
void AppendSplits(std::vector<SumOperands>& out, Uint128 sum, int scale) {
    const uint64_t head = static_cast<uint64_t>(sum >> 53);
    const uint64_t rest = static_cast<uint64_t>(sum) & Low53;
    AppendVariants(out, Scaled(head, scale + 53), Scaled(rest, scale));
    if (rest != 0) {
        const double up = Scaled(head + 1, scale + 53);
        if (std::isfinite(up)) {
            AppendVariants(out, up, -Scaled((uint64_t{1} << 53) - rest, scale));
        }
    }
}

} // namespace

std::vector<SumOperands> NearTieSums(uint64_t seed) {
    std::mt19937_64 bits(seed);
    std::vector<SumOperands> out;

    // (a) A 106-bit exact sum: a 64-bit significand, then a 42-bit tail below the 64-bit rounding
    // point. The significand's low 11 bits sit between the 53-bit and the 64-bit rounding points.
    constexpr uint64_t Half = uint64_t{1} << 41;
    const uint64_t tails[] = {0,        1,         Half - 1,  Half,
                              Half + 1, Half - 37, Half + 37, (uint64_t{1} << 42) - 1};
    const uint64_t lows[] = {0x000, 0x001, 0x3FF, 0x400, 0x401, 0x7FF};
    // The exponent of the sum's top bit: from where the rest is still a double down to the
    // largest binade (where a carry overflows).
    const int tops[] = {-969, -600, -2, -1, 0, 7, 8, 23, 24, 52, 53, 63, 64, 700, 1023};
    for (const int top : tops) {
        for (const uint64_t low : lows) {
            for (const uint64_t tail : tails) {
                const uint64_t heads[] = {Bit52 | (bits() & (Bit52 - 1)), Low53, Bit52};
                for (const uint64_t head : heads) {
                    const uint64_t significand = (head << 11) | low;
                    AppendSplits(out, (Uint128{significand} << 42) | tail, top - 105);
                }
            }
        }
    }

    // (b) b wholly below a's last bit: its top bit at a's half unit (the 53-bit tie), at the
    // 64-bit point's unit or half unit, or further down where it is only a sticky bit.
    const int drops[] = {0, 1, 10, 11, 12, 20, 60, 200};
    const uint64_t smalls[] = {Bit52, Bit52 + 1, Low53, Bit52 | (bits() & (Bit52 - 1))};
    const uint64_t larges[] = {Bit52 | (bits() & (Bit52 - 1)), Low53, Bit52, Bit52 + 1};
    const int scales[] = {-800, -53, 0, 11, 60, 900, 970};
    for (const int scale : scales) {
        for (const uint64_t large : larges) {
            for (const int drop : drops) {
                for (const uint64_t small : smalls) {
                    const double a = Scaled(large, scale);
                    const double b = Scaled(small, scale - 53 - drop);
                    AppendVariants(out, a, b);
                    AppendVariants(out, a, -b);
                }
            }
        }
    }
    return out;
}

namespace {

// Modular arithmetic on moduli below 2^54, in 64-bit integers (some targets' 128-bit remainder
// routines do not link).

// x^-1 mod m, for x and m coprime.
uint64_t InverseModulo(uint64_t x, uint64_t m) {
    int64_t r0 = static_cast<int64_t>(m), r1 = static_cast<int64_t>(x % m), s0 = 0, s1 = 1;
    while (r1 != 0) {
        const int64_t q = r0 / r1;
        const int64_t r2 = r0 - q * r1;
        const int64_t s2 = s0 - q * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    return static_cast<uint64_t>(s0 < 0 ? s0 + static_cast<int64_t>(m) : s0);
}

// a * b mod m, for a and b below m, by doubling and adding.
uint64_t ProductModulo(uint64_t a, uint64_t b, uint64_t m) {
    uint64_t product = 0;
    for (int bit = 63; bit >= 0; --bit) {
        product = (product * 2) % m;
        if (((b >> bit) & 1) != 0) {
            product = (product + a) % m;
        }
    }
    return product;
}

// The divisors' low 12 bits for which the 64-bit quotient's low 11 bits are `low` when the
// remainder lies `above` (or below) the half: there the 64-bit rounding ends on a 53-bit tie.
// For a divisor d and a 63-bit numerator n, quotient q and remainder t: q * d = n * 2^k - t, so
// q = -t / d modulo 2^11, and t = (d +- 1) / 2 depends on d's low bits alone.
std::vector<uint64_t> DivisorEndings(uint64_t low, bool above) {
    std::vector<uint64_t> endings;
    for (uint64_t v = 1; v < 4096; v += 2) {
        const uint64_t t = (above ? v + 1 : v - 1) / 2;
        const uint64_t q = (0 - t * InverseModulo(v % 2048, 2048)) % 2048;
        if (q == low) {
            endings.push_back(v);
        }
    }
    return endings;
}

} // namespace

std::vector<QuotientOperands> NearTieQuotients(uint64_t seed) {
    std::mt19937_64 bits(seed);
    std::vector<QuotientOperands> out;
    // Random odd divisors, and divisors whose quotient's 64-bit rounding ends on a 53-bit tie
    // (low bits 0x3FF rounded up to 0x400, or 0x400 with the rest rounded away).
    const std::vector<uint64_t> up_to_tie = DivisorEndings(0x3FF, true);
    const std::vector<uint64_t> down_to_tie = DivisorEndings(0x400, false);
    const std::vector<uint64_t> carry = DivisorEndings(0x7FF, true);
    for (int i = 0; i < 600; ++i) {
        const std::vector<uint64_t>* endings[] = {nullptr, &up_to_tie, &down_to_tie, &carry};
        const std::vector<uint64_t>* ending = endings[i % 4];
        uint64_t d = Bit52 | (bits() & (Bit52 - 1)) | 1;
        if (ending != nullptr && !ending->empty()) {
            d = (d & ~uint64_t{4095}) | (*ending)[bits() % ending->size()];
        }
        for (const bool above : {false, true}) {
            const uint64_t t = above ? (d + 1) / 2 : (d - 1) / 2;
            // n in [2^62, d * 2^10): q = n * 2^54 / d; n in [d * 2^10, 2^63): q = n * 2^53 / d.
            const uint64_t split = d << 10;
            const struct {
                uint64_t from, to;
                int power;
            } ranges[] = {{uint64_t{1} << 62, split, 54}, {split, uint64_t{1} << 63, 53}};
            for (const auto& range : ranges) {
                const uint64_t c = (uint64_t{1} << range.power) % d;
                const uint64_t residue = ProductModulo(t, InverseModulo(c, d), d);
                // The first n >= from with n = residue (mod d), then a random further multiple.
                uint64_t n = range.from + (residue + d - range.from % d) % d;
                if (n >= range.to) {
                    continue;
                }
                const uint64_t room = (range.to - 1 - n) / d;
                n += d * (bits() % (room + 1));
                const int scale = static_cast<int>(bits() % 200) - 100;
                const int64_t numerator = static_cast<int64_t>(n);
                const double denominator = Scaled(d, scale);
                out.push_back({numerator, denominator});
                out.push_back({-numerator, denominator});
                out.push_back({numerator, -denominator});
            }
        }
    }
    return out;
}

namespace {

// Fixed point at 2^-100: every channel used in the constructions has its last bit at or above
// that once scaled by 65536, 256 or 1.
constexpr int FixedPoint = 100;

Int128 Fixed(double value, int scale) {
    return static_cast<Int128>(std::ldexp(value, FixedPoint + scale));
}

// Rounded to a 64-bit significand, to nearest, ties to even.
Int128 RoundedTo64Bits(Int128 value) {
    const int length = 128 - (static_cast<uint64_t>(static_cast<Uint128>(value) >> 64) != 0
                                  ? std::countl_zero(static_cast<uint64_t>(value >> 64))
                                  : 64 + std::countl_zero(static_cast<uint64_t>(value)));
    if (length <= 64) {
        return value;
    }
    const int drop = length - 64;
    const Int128 unit = Int128{1} << drop;
    const Int128 below = value & (unit - 1);
    Int128 kept = value - below;
    const Int128 half = unit >> 1;
    if (below > half || (below == half && ((kept >> drop) & 1) != 0)) {
        kept += unit;
    }
    return kept;
}

} // namespace

std::vector<PackOperands> NearHalfPacks(uint64_t seed) {
    std::mt19937_64 bits(seed);
    const auto fraction = [&] { return static_cast<double>(bits() >> 11) * 0x1p-53; };
    std::vector<PackOperands> out;
    // Offsets from a half in units of 2^-100: 0, a unit of the second sum's 64-bit rounding
    // (2^-40 for sums of 2^23 or more) and half of one, the shortcut's bound 2^-20, and nearby.
    const Int128 offsets[] = {0,
                              Int128{1} << 60,
                              Int128{1} << 59,
                              (Int128{1} << 59) + (Int128{1} << 54),
                              (Int128{1} << 59) - (Int128{1} << 54),
                              Int128{1} << 80,
                              (Int128{1} << 80) + (Int128{1} << 60),
                              (Int128{1} << 80) - (Int128{1} << 60),
                              Int128{1} << 70,
                              Int128{1} << 55};
    // A first sum of 64 significant bits whose top bit is the second sum's half unit: the bits
    // past the window of the second sum decide between the tie (to even: down) and up.
    for (const double blue : {0.5, 1.5, 2.5}) {
        const int unit = std::ilogb(blue) - 64; // the second sum's half unit
        out.push_back({std::ldexp(1.0, unit - 16), std::ldexp(1.0, unit - 63 - 8), blue});
        out.push_back({std::ldexp(1.0, unit - 16), 0.0, blue});
    }
    for (int i = 0; i < 400; ++i) {
        const double red_choices[] = {fraction() * 255.0, 128.0 + fraction() * 127.0,
                                      static_cast<double>(bits() % 256), 0.0};
        // green with a 7-bit tail below the first sum's 64-bit rounding point (2^-40 once red
        // is 128 or more): a tie, just above and just below it.
        const uint64_t tails[] = {0x40, 0x41, 0x3F, bits() & 0x7F};
        const uint64_t green_bits = (Bit52 | (bits() & (Bit52 - 1))) & ~uint64_t{0x7F};
        const double green_choices[] = {Scaled(green_bits | tails[(i / 12) % 4], -55),
                                        fraction() * 255.0, static_cast<double>(bits() % 256)};
        const double red = red_choices[i % 4];
        const double green = green_choices[(i / 4) % 3];
        const Int128 first = RoundedTo64Bits(Fixed(red, 16) + Fixed(green, 8));
        out.push_back({red, green, fraction() * 255.0});
        for (const Int128 offset : offsets) {
            for (const Int128 sign : {1, -1}) {
                // A half at or above the first sum, with blue making up the difference.
                const Int128 whole = (first >> FixedPoint) + static_cast<Int128>(bits() % 255);
                const Int128 target = (whole << FixedPoint) + (Int128{1} << (FixedPoint - 1));
                const Int128 blue = target + sign * offset - first;
                if (blue < 0 || blue > (Int128{255} << FixedPoint)) {
                    continue;
                }
                out.push_back({red, green, std::ldexp(static_cast<double>(blue), -FixedPoint)});
            }
        }
    }
    return out;
}

namespace {

std::vector<double> BoundaryValues() {
    const double sixteenth = 0x1p-4;
    std::vector<double> values = {
        0.0, -0.0, sixteenth, std::nextafter(sixteenth, 0.0), std::nextafter(sixteenth, 1.0), 255.5,
        std::nextafter(255.5, 0.0), std::nextafter(255.5, 256.0), 255.0, 255.05, 254.95, 80.0,
        79.95, 0.05, 0.01, 1.0, 2.0, 3.0, 1530.0, 15.06, 0.5,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
        std::nextafter(std::numeric_limits<double>::min(), 0.0), 1e-300,
        std::numeric_limits<double>::max(), std::nextafter(std::numeric_limits<double>::max(), 0.0),
        0x1p1023, 0x1p-1022 * 3, Infinity,
        // quiet NaNs: the default one, payloads, either sign
        FromBits(0x7FF8000000000000), FromBits(0x7FF8000000000001), FromBits(0xFFF8000000000123),
        FromBits(0x7FFFFFFFFFFFFFFF)};
    const size_t count = values.size();
    for (size_t i = 0; i < count; ++i) {
        if (!std::isnan(values[i]) && values[i] != 0.0) {
            values.push_back(-values[i]);
        }
    }
    return values;
}

} // namespace

std::vector<SumOperands> BoundarySums() {
    const std::vector<double> values = BoundaryValues();
    std::vector<SumOperands> out;
    for (const double a : values) {
        for (const double b : values) {
            out.push_back({a, b});
        }
        // A signalling NaN as the second operand of a number: it comes out quiet. (Against a
        // NaN, which of the two the x87 gives depends on which one the compiler loads first.)
        if (!std::isnan(a)) {
            out.push_back({a, FromBits(0x7FF0000000000001)});
        }
    }
    return out;
}

std::vector<QuotientOperands> BoundaryQuotients() {
    const int64_t numerators[] = {0,
                                  1,
                                  -1,
                                  2,
                                  12,
                                  255,
                                  256,
                                  12 * 1920,
                                  (int64_t{1} << 53) + 1,
                                  std::numeric_limits<int64_t>::max(),
                                  std::numeric_limits<int64_t>::min(),
                                  std::numeric_limits<int64_t>::min() + 1};
    std::vector<QuotientOperands> out;
    for (const double d : BoundaryValues()) {
        for (const int64_t n : numerators) {
            out.push_back({n, d});
        }
    }
    return out;
}

std::vector<PackOperands> BoundaryPacks() {
    const double channels[] = {0.0,
                               0.5,
                               std::nextafter(0.5, 0.0),
                               std::nextafter(0.5, 1.0),
                               2.5,
                               3.5,
                               100.5,
                               127.99999,
                               254.5,
                               std::nextafter(255.0, 0.0),
                               255.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               0x1p-20,
                               0.5 - 0x1p-20,
                               0.5 + 0x1p-20};
    std::vector<PackOperands> out;
    for (const double r : channels) {
        for (const double g : channels) {
            for (const double b : channels) {
                out.push_back({r, g, b});
            }
        }
    }
    return out;
}

namespace {

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    return std::stoull(text);
}

} // namespace

// An unoptimised build (the sanitised one) walks the same paths with a sixteenth of the operands.
#if defined(__OPTIMIZE__)
constexpr uint64_t DefaultShare = 1;
#else
constexpr uint64_t DefaultShare = 16;
#endif

uint64_t RandomOperandCount(uint64_t default_count) {
    return FromEnvironment("LUMORA_EXACT_OPERANDS", default_count / DefaultShare);
}

uint64_t RandomSeed(uint64_t default_seed) {
    return FromEnvironment("LUMORA_EXACT_SEED", default_seed);
}

} // namespace lumora::exact::test
