// 128-bit unsigned integers as two 64-bit words, with the two wide operations beyond shifts and
// sums: a 128-bit number divided by a 64-bit one (the extended format's quotient), and the full
// product of two 64-bit numbers (the palette's random values).
//
// Each has two implementations. Where the compiler has `unsigned __int128` it does the work;
// elsewhere (and wherever LUMORA_EXACT_WIDE_BY_HAND is defined, so that the hand-written path is
// built and tested on every machine) arithmetic on 32-bit digits does it. Both are always compiled
// where they can be, so each can be checked against the other.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SIZEOF_INT128__)
#define LUMORA_EXACT_HAS_INT128 1
#else
#define LUMORA_EXACT_HAS_INT128 0
#endif

namespace lumora::exact {

inline constexpr uint64_t TopBitOfWord = uint64_t{1} << 63;

struct Wide {
    uint64_t High;
    uint64_t Low;
};

constexpr bool operator==(Wide a, Wide b) {
    return a.High == b.High && a.Low == b.Low;
}

constexpr Wide WideSum(Wide a, Wide b) {
    const uint64_t low = a.Low + b.Low;
    return {a.High + b.High + (low < a.Low ? 1 : 0), low};
}

// a - b, for a >= b.
constexpr Wide WideDifference(Wide a, Wide b) {
    return {a.High - b.High - (a.Low < b.Low ? 1 : 0), a.Low - b.Low};
}

constexpr bool WideLess(Wide a, Wide b) {
    return a.High < b.High || (a.High == b.High && a.Low < b.Low);
}

// Shift by 0..127 places.
constexpr Wide WideShiftLeft(Wide a, int places) {
    if (places == 0) {
        return a;
    }
    if (places >= 64) {
        return {a.Low << (places - 64), 0};
    }
    return {(a.High << places) | (a.Low >> (64 - places)), a.Low << places};
}

// Shift right by any number of places; every bit shifted out is ORed into the lowest bit kept,
// so a rounding made afterwards still sees that the value was not exact.
constexpr Wide WideShiftRightSticky(Wide a, int places) {
    if (places == 0) {
        return a;
    }
    if (places >= 128) {
        return {0, (a.High | a.Low) != 0 ? 1u : 0u};
    }
    Wide kept;
    bool lost;
    if (places >= 64) {
        const int inner = places - 64;
        kept = {0, inner == 0 ? a.High : a.High >> inner};
        lost = a.Low != 0 || (inner != 0 && (a.High << (64 - inner)) != 0);
    } else {
        kept = {a.High >> places, (a.Low >> places) | (a.High << (64 - places))};
        lost = (a.Low << (64 - places)) != 0;
    }
    kept.Low |= lost ? 1u : 0u;
    return kept;
}

// Index of the highest set bit (0..127); the value must not be zero.
constexpr int WideTopBit(Wide a) {
    return a.High != 0 ? 127 - std::countl_zero(a.High) : 63 - std::countl_zero(a.Low);
}

struct RoundedWord {
    uint64_t Value;
    bool Carry; // the rounding carried out of 64 bits: the value is 2^64
};

// value / 2^places rounded to nearest, ties to even, for 1 <= places <= 64 and value below
// 2^(64 + places).
constexpr RoundedWord WideRoundedShift(Wide value, int places) {
    uint64_t kept;
    uint64_t below; // the bits shifted out, left-aligned: the top one is the half
    if (places == 64) {
        kept = value.High;
        below = value.Low;
    } else {
        kept = (value.High << (64 - places)) | (value.Low >> places);
        below = value.Low << (64 - places);
    }
    const bool half = (below & TopBitOfWord) != 0;
    const bool beyond_half = (below << 1) != 0;
    const bool up = half && (beyond_half || (kept & 1) != 0);
    return {kept + (up ? 1u : 0u), up && kept == ~uint64_t{0}};
}

// a x b from four products of 32-bit digits.
constexpr Wide WideProductByHand(uint64_t a, uint64_t b) {
    constexpr uint64_t DigitMask = (uint64_t{1} << 32) - 1;
    const uint64_t a_low = a & DigitMask, a_high = a >> 32;
    const uint64_t b_low = b & DigitMask, b_high = b >> 32;
    const uint64_t low = a_low * b_low;
    const uint64_t cross_1 = a_high * b_low;
    const uint64_t cross_2 = a_low * b_high;
    // The middle digit's sum: each term is below 2^32, so three of them fit 64 bits.
    const uint64_t middle = (low >> 32) + (cross_1 & DigitMask) + (cross_2 & DigitMask);
    const uint64_t high = a_high * b_high + (cross_1 >> 32) + (cross_2 >> 32) + (middle >> 32);
    return {high, (middle << 32) | (low & DigitMask)};
}

#if LUMORA_EXACT_HAS_INT128
inline Wide WideProductNative(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
}
#endif

inline Wide WideProduct(uint64_t a, uint64_t b) {
#if LUMORA_EXACT_HAS_INT128 && !defined(LUMORA_EXACT_WIDE_BY_HAND)
    return WideProductNative(a, b);
#else
    return WideProductByHand(a, b);
#endif
}

struct QuotientRemainder {
    uint64_t Quotient;
    uint64_t Remainder;
};

// numerator / divisor by long division in base 2^32 (two quotient digits, each estimated from the
// divisor's top digit and corrected at most twice). Needs numerator.High < divisor, so that the
// quotient fits in 64 bits.
constexpr QuotientRemainder DivideWideByHand(Wide numerator, uint64_t divisor) {
    constexpr uint64_t Base = uint64_t{1} << 32;
    constexpr uint64_t DigitMask = Base - 1;

    // Normalise: the divisor's top bit set keeps each digit estimate within two of the truth.
    const int shift = std::countl_zero(divisor);
    const Wide n = WideShiftLeft(numerator, shift);
    const uint64_t d = divisor << shift;
    const uint64_t d_high = d >> 32;
    const uint64_t d_low = d & DigitMask;

    // One quotient digit of (top, next) / d, where top < d and next is a 32-bit digit.
    const auto digit = [&](uint64_t top, uint64_t next) {
        uint64_t q = top / d_high;
        uint64_t r = top % d_high;
        while (q >= Base || q * d_low > ((r << 32) | next)) {
            --q;
            r += d_high;
            if (r >= Base) {
                break;
            }
        }
        return q;
    };

    const uint64_t n_high = n.Low >> 32;
    const uint64_t n_low = n.Low & DigitMask;
    const uint64_t q_high = digit(n.High, n_high);
    // The partial remainder is below d, so the 64-bit arithmetic wraps to the right value.
    const uint64_t middle = ((n.High << 32) | n_high) - q_high * d;
    const uint64_t q_low = digit(middle, n_low);
    const uint64_t remainder = ((middle << 32) | n_low) - q_low * d;
    return {(q_high << 32) | q_low, remainder >> shift};
}

#if LUMORA_EXACT_HAS_INT128
inline QuotientRemainder DivideWideNative(Wide numerator, uint64_t divisor) {
    const unsigned __int128 n =
        (static_cast<unsigned __int128>(numerator.High) << 64) | numerator.Low;
    const uint64_t quotient = static_cast<uint64_t>(n / divisor);
    // The remainder from the quotient (below 2^64, so the low words suffice): one division only.
    return {quotient, numerator.Low - quotient * divisor};
}
#endif

// The division the extended format uses.
inline QuotientRemainder DivideWide(Wide numerator, uint64_t divisor) {
#if LUMORA_EXACT_HAS_INT128 && !defined(LUMORA_EXACT_WIDE_BY_HAND)
    return DivideWideNative(numerator, divisor);
#else
    return DivideWideByHand(numerator, divisor);
#endif
}

} // namespace lumora::exact
