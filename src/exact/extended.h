// The extended format in software: a sign, an exponent and a 64-bit significand whose top bit is
// set, as the x87 holds a value in a register. Only integer arithmetic is used, so a value and
// every rounding of it come out the same on any processor, under any floating-point mode.
//
// The exponent is a plain int: the steps of the show (sums of doubles, whole numbers divided by
// doubles) stay far inside the x87's exponent range, so neither its overflow nor its denormals
// are modelled here. Rounding to a double (extended_rounding.h) does model the double's limits.
#pragma once

#include <bit>
#include <cstdint>

namespace lumora::exact {

enum class ExtendedKind : uint8_t { Zero, Finite, Infinite, NaN };

struct Extended {
    ExtendedKind Kind;
    bool Negative;
    // Finite: the value is Significand x 2^(Exponent - 63), so it lies in [2^Exponent,
    // 2^(Exponent + 1)). Zero and infinities: no exponent. NaN: the payload, top two bits set.
    int32_t Exponent;
    uint64_t Significand;
};

inline constexpr uint64_t TopBit = uint64_t{1} << 63;
// A NaN's quiet bit, just below the explicit integer bit.
inline constexpr uint64_t QuietBit = uint64_t{1} << 62;

// The NaN that an invalid operation gives (infinity less infinity, zero divided by zero).
inline constexpr Extended DefaultNaN{ExtendedKind::NaN, true, 0, TopBit | QuietBit};

constexpr Extended ExtendedZero(bool negative) {
    return {ExtendedKind::Zero, negative, 0, 0};
}

constexpr Extended ExtendedInfinity(bool negative) {
    return {ExtendedKind::Infinite, negative, 0, TopBit};
}

constexpr Extended Negated(Extended x) {
    x.Negative = !x.Negative;
    return x;
}

// The NaN that an operation with a NaN operand gives: of two NaNs, the one with the larger
// payload, the positive one where the payloads are equal; otherwise the one NaN.
constexpr Extended PropagatedNaN(Extended a, Extended b) {
    if (a.Kind != ExtendedKind::NaN) {
        return b;
    }
    if (b.Kind != ExtendedKind::NaN) {
        return a;
    }
    if (a.Significand != b.Significand) {
        return a.Significand > b.Significand ? a : b;
    }
    return a.Negative ? b : a;
}

// The exact value of a double, as loading it does. A signalling NaN comes in quiet, as a load
// leaves it; the payload keeps its place below the quiet bit.
inline Extended ExtendedFromDouble(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        if (fraction == 0) {
            return ExtendedInfinity(negative);
        }
        return {ExtendedKind::NaN, negative, 0, TopBit | QuietBit | (fraction << 11)};
    }
    if (biased == 0) {
        if (fraction == 0) {
            return ExtendedZero(negative);
        }
        // Subnormal: fraction x 2^-1074, normalised.
        const int top = 63 - std::countl_zero(fraction);
        return {ExtendedKind::Finite, negative, top - 1074, fraction << (63 - top)};
    }
    return {ExtendedKind::Finite, negative, biased - 1023, TopBit | (fraction << 11)};
}

// The exact value of a whole number: every 64-bit integer fits the 64-bit significand.
constexpr Extended ExtendedFromInteger(int64_t value) {
    if (value == 0) {
        return ExtendedZero(false);
    }
    const bool negative = value < 0;
    // Two's complement negation in unsigned arithmetic also gives 2^63 for the most negative.
    const uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    const int top = 63 - std::countl_zero(magnitude);
    return {ExtendedKind::Finite, negative, top, magnitude << (63 - top)};
}

// x times 2^places, exact.
constexpr Extended ScaledByPowerOfTwo(Extended x, int places) {
    if (x.Kind == ExtendedKind::Finite) {
        x.Exponent += places;
    }
    return x;
}

} // namespace lumora::exact
