// Sum and difference in the extended format: the exact result rounded once to a 64-bit
// significand, to nearest, ties to even.
#pragma once

#include "extended.h"
#include "wide_integer.h"

namespace lumora::exact {

// A nonzero value * 2^scale rounded to a 64-bit significand.
constexpr Extended RoundedToExtended(bool negative, int scale, Wide value) {
    const int top = WideTopBit(value);
    if (top <= 63) {
        return {ExtendedKind::Finite, negative, scale + top, value.Low << (63 - top)};
    }
    const RoundedWord rounded = WideRoundedShift(value, top - 63);
    if (rounded.Carry) {
        return {ExtendedKind::Finite, negative, scale + top + 1, TopBit};
    }
    return {ExtendedKind::Finite, negative, scale + top, rounded.Value};
}

constexpr bool MagnitudeLess(Extended a, Extended b) {
    return a.Exponent < b.Exponent || (a.Exponent == b.Exponent && a.Significand < b.Significand);
}

// Both finite and nonzero. The larger magnitude's significand sits at bits 63..126 of a 128-bit
// window (bit 127 takes a carry); the smaller one is shifted into place, and whatever falls off
// the window's end is kept as one sticky bit. The window holds 62 bits below the rounding point
// even after a subtraction cancels, so that one bit still decides every rounding correctly.
constexpr Extended FiniteSum(Extended a, Extended b) {
    if (MagnitudeLess(a, b)) {
        const Extended larger = b;
        b = a;
        a = larger;
    }
    const int64_t gap = int64_t{a.Exponent} - b.Exponent;
    const Wide larger{a.Significand >> 1, a.Significand << 63};
    const Wide smaller = WideShiftRightSticky({b.Significand >> 1, b.Significand << 63},
                                              gap > 128 ? 128 : static_cast<int>(gap));
    if (a.Negative == b.Negative) {
        return RoundedToExtended(a.Negative, a.Exponent - 126, WideSum(larger, smaller));
    }
    const Wide difference = WideDifference(larger, smaller);
    if (difference == Wide{0, 0}) {
        return ExtendedZero(false); // x - x is +0 when rounding to nearest
    }
    return RoundedToExtended(a.Negative, a.Exponent - 126, difference);
}

constexpr Extended Sum(Extended a, Extended b) {
    if (a.Kind == ExtendedKind::NaN || b.Kind == ExtendedKind::NaN) {
        return PropagatedNaN(a, b);
    }
    if (a.Kind == ExtendedKind::Infinite) {
        const bool opposite = b.Kind == ExtendedKind::Infinite && b.Negative != a.Negative;
        return opposite ? DefaultNaN : a;
    }
    if (b.Kind == ExtendedKind::Infinite) {
        return b;
    }
    if (a.Kind == ExtendedKind::Zero) {
        // -0 + -0 is -0; any other sum of zeros is +0.
        return b.Kind == ExtendedKind::Zero ? ExtendedZero(a.Negative && b.Negative) : b;
    }
    if (b.Kind == ExtendedKind::Zero) {
        return a;
    }
    return FiniteSum(a, b);
}

// a - b. A NaN subtrahend keeps its sign: only numbers are negated.
constexpr Extended Difference(Extended a, Extended b) {
    return Sum(a, b.Kind == ExtendedKind::NaN ? b : Negated(b));
}

} // namespace lumora::exact
