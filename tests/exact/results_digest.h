// One 64-bit digest (FNV-1a) of the results of a set of steps on a long stream of random
// operands: a target without an x87 compares its portable steps' digest with the x87's.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "operands.h"

namespace lumora::exact::test {

inline constexpr uint64_t DigestSeed = 12;
inline constexpr uint64_t DigestOperands = 1'000'000; // of each kind: sums, quotients, packs

template <class Steps> uint64_t ResultsDigest(uint64_t count) {
    uint64_t digest = 14695981039346656037u;
    const auto mix = [&digest](uint64_t word) {
        for (int byte = 0; byte < 8; ++byte) {
            digest = (digest ^ ((word >> (8 * byte)) & 0xFF)) * 1099511628211u;
        }
    };
    const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
    const auto signalling = [&bits](double v) {
        return std::isnan(v) && (bits(v) & (uint64_t{1} << 51)) == 0;
    };
    OperandSource source(DigestSeed);
    for (uint64_t i = 0; i < count; ++i) {
        const SumOperands s = source.RandomSum();
        // Of two NaNs with a signalling one the x87 gives the one the compiler loads first.
        if (!(std::isnan(s.a) && std::isnan(s.b) && (signalling(s.a) || signalling(s.b)))) {
            mix(bits(Steps::Add(s.a, s.b)));
            mix(bits(Steps::Subtract(s.a, s.b)));
        }
        const QuotientOperands q = source.RandomQuotient();
        mix(bits(Steps::Divide(q.numerator, q.denominator)));
        const PackOperands p = source.RandomPack();
        mix(Steps::Pack(p.red, p.green, p.blue));
    }
    return digest;
}

} // namespace lumora::exact::test
