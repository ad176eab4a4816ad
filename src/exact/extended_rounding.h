// The two roundings that leave the extended format: the store to a double (53-bit significand,
// the double's exponent range with its subnormals, overflow to infinity) and the rounding to a
// 64-bit integer. Both round to nearest, ties to even.
#pragma once

#include <bit>
#include <cstdint>

#include "extended.h"
#include "wide_integer.h"

namespace lumora::exact {

inline constexpr uint64_t DoubleSignBit = uint64_t{1} << 63;
inline constexpr uint64_t DoubleFractionMask = (uint64_t{1} << 52) - 1;
inline constexpr uint64_t DoubleInfinityBits = uint64_t{0x7FF} << 52;

// Finite and nonzero: the magnitude's bits as a double.
constexpr uint64_t FiniteDoubleBits(Extended x) {
    const int exponent = x.Exponent;
    if (exponent >= -1022) {
        const RoundedWord rounded = WideRoundedShift({0, x.Significand}, 11);
        // A carry to 2^53 moves the value to the next binade.
        const bool next = (rounded.Value >> 53) != 0;
        const int biased = exponent + 1023 + (next ? 1 : 0);
        if (biased >= 0x7FF) {
            return DoubleInfinityBits;
        }
        const uint64_t fraction = (next ? rounded.Value >> 1 : rounded.Value) & DoubleFractionMask;
        return (static_cast<uint64_t>(biased) << 52) | fraction;
    }
    // Subnormal range: count in units of 2^-1074. Below half a unit everything rounds to zero.
    const int places = -1011 - exponent; // 12 or more
    if (places > 64) {
        return 0;
    }
    // A rounding up to 2^52 units lands on the smallest normal double, whose bits these are.
    return WideRoundedShift({0, x.Significand}, places).Value;
}

// The store to a double. A NaN keeps its sign and the top 52 bits of its payload.
constexpr double StoredAsDouble(Extended x) {
    uint64_t bits = 0;
    switch (x.Kind) {
    case ExtendedKind::Zero:
        break;
    case ExtendedKind::Infinite:
        bits = DoubleInfinityBits;
        break;
    case ExtendedKind::NaN:
        bits = DoubleInfinityBits | ((x.Significand >> 11) & DoubleFractionMask);
        break;
    case ExtendedKind::Finite:
        bits = FiniteDoubleBits(x);
        break;
    }
    return std::bit_cast<double>(bits | (x.Negative ? DoubleSignBit : 0));
}

// What the integer rounding gives where the result does not fit 64 bits, and for infinities and
// NaNs: the most negative integer.
inline constexpr int64_t IntegerIndefinite = INT64_MIN;

constexpr int64_t RoundedToInteger(Extended x) {
    if (x.Kind == ExtendedKind::Zero) {
        return 0;
    }
    if (x.Kind != ExtendedKind::Finite || x.Exponent >= 63) {
        return IntegerIndefinite; // also exactly -2^63, the one value of this size that fits
    }
    if (x.Exponent < -1) {
        return 0; // below one half
    }
    const uint64_t magnitude = WideRoundedShift({0, x.Significand}, 63 - x.Exponent).Value;
    if (magnitude > uint64_t{INT64_MAX}) {
        return IntegerIndefinite; // 2^63: fits only as -2^63, which is the same bits
    }
    const int64_t value = static_cast<int64_t>(magnitude);
    return x.Negative ? -value : value;
}

} // namespace lumora::exact
