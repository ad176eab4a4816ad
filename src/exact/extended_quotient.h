// Quotient in the extended format: the exact quotient rounded once to a 64-bit significand, to
// nearest, ties to even.
#pragma once

#include "extended.h"
#include "wide_integer.h"

namespace lumora::exact {

// Both finite and nonzero. The numerator's significand is placed so that the integer quotient has
// exactly 64 bits; the remainder then decides the rounding.
inline Extended FiniteQuotient(Extended a, Extended b) {
    const bool negative = a.Negative != b.Negative;
    const uint64_t divisor = b.Significand;
    int32_t exponent = a.Exponent - b.Exponent;
    Wide numerator{a.Significand >> 1, a.Significand << 63}; // quotient in [2^63, 2^64)
    if (a.Significand < divisor) {
        numerator = {a.Significand, 0}; // one place further: the quotient still has 64 bits
        exponent -= 1;
    }
    const QuotientRemainder division = DivideWide(numerator, divisor);
    // Up when remainder / divisor > 1/2 (compared without doubling the remainder). It is never
    // exactly 1/2: a quotient of 65 significant bits would need a numerator of 65 or more. Nor
    // does rounding up carry out of 64 bits: the quotient is at most 2^64 - 2, or exact.
    const bool up = division.Remainder > divisor - division.Remainder;
    return {ExtendedKind::Finite, negative, exponent, division.Quotient + (up ? 1u : 0u)};
}

// a / b. Zero divided by zero and infinity divided by infinity are invalid; any other division
// by zero gives an infinity.
inline Extended Quotient(Extended a, Extended b) {
    if (a.Kind == ExtendedKind::NaN || b.Kind == ExtendedKind::NaN) {
        return PropagatedNaN(a, b);
    }
    const bool negative = a.Negative != b.Negative;
    if (a.Kind == ExtendedKind::Infinite) {
        return b.Kind == ExtendedKind::Infinite ? DefaultNaN : ExtendedInfinity(negative);
    }
    if (a.Kind == ExtendedKind::Zero) {
        return b.Kind == ExtendedKind::Zero ? DefaultNaN : ExtendedZero(negative);
    }
    if (b.Kind == ExtendedKind::Infinite) {
        return ExtendedZero(negative);
    }
    if (b.Kind == ExtendedKind::Zero) {
        return ExtendedInfinity(negative);
    }
    return FiniteQuotient(a, b);
}

} // namespace lumora::exact
