// The references the portable steps are compared with, each as a set of the same four steps.
//
// X87Steps: the x87 itself, where `long double` is its 80-bit format, under the show's control
// word (64-bit precision, round to nearest, every exception masked).
// MultiprecisionSteps: a 64-bit-significand binary float of Boost.Multiprecision, rounded to
// nearest ties to even at each step, converted to double, or to an integer by a tie-to-even
// rounding written out here. It keeps no NaN payloads, so only "is NaN" is compared for them.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "portable_steps.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && defined(__GLIBC__)
#define LUMORA_TEST_HAS_X87 1
#include <fpu_control.h>
#else
#define LUMORA_TEST_HAS_X87 0
#endif

#if defined(LUMORA_EXACT_MULTIPRECISION)
#include <boost/multiprecision/cpp_bin_float.hpp>
#endif

namespace lumora::exact::test {

struct NoMode {};

struct PortableSteps {
    static double Add(double a, double b) { return exact::Add(a, b); }
    static double Subtract(double a, double b) { return exact::Subtract(a, b); }
    static double Divide(int64_t n, double d) { return exact::Divide(n, d); }
    static uint32_t Pack(double r, double g, double b) { return exact::PackExtended(r, g, b); }
};

#if LUMORA_TEST_HAS_X87
// Puts the x87 into the show's mode for a scope and gives the previous one back after.
class X87ShowMode {
  public:
    X87ShowMode() {
        _FPU_GETCW(saved_);
        const fpu_control_t show = 0x133F;
        _FPU_SETCW(show);
    }
    ~X87ShowMode() { _FPU_SETCW(saved_); }
    X87ShowMode(const X87ShowMode&) = delete;
    X87ShowMode& operator=(const X87ShowMode&) = delete;

  private:
    fpu_control_t saved_;
};

struct X87Steps {
    using Mode = X87ShowMode;
    static constexpr bool KeepsNaNPayload = true;
    static constexpr uint64_t DefaultOperands = 8'000'000;
    using Extended = long double;

    static double Add(double a, double b) {
        return static_cast<double>(static_cast<Extended>(a) + static_cast<Extended>(b));
    }
    static double Subtract(double a, double b) {
        return static_cast<double>(static_cast<Extended>(a) - static_cast<Extended>(b));
    }
    static double Divide(int64_t n, double d) {
        return static_cast<double>(static_cast<Extended>(n) / static_cast<Extended>(d));
    }
    static uint32_t Pack(double r, double g, double b) {
        Extended sum = static_cast<Extended>(r) * 65536.0L + static_cast<Extended>(g) * 256.0L;
        sum = sum + static_cast<Extended>(b);
        return static_cast<uint32_t>(std::llrint(sum));
    }
};
#endif

#if defined(LUMORA_EXACT_MULTIPRECISION)
struct MultiprecisionSteps {
    using Mode = NoMode;
    static constexpr bool KeepsNaNPayload = false;
    static constexpr uint64_t DefaultOperands = 2'000'000;
    using Extended = boost::multiprecision::cpp_bin_float_double_extended;

    static double Add(double a, double b) {
        return (Extended(a) + Extended(b)).convert_to<double>();
    }
    static double Subtract(double a, double b) {
        return (Extended(a) - Extended(b)).convert_to<double>();
    }
    static double Divide(int64_t n, double d) {
        return (Extended(n) / Extended(d)).convert_to<double>();
    }
    static uint32_t Pack(double r, double g, double b) {
        Extended sum = Extended(r) * 65536 + Extended(g) * 256;
        sum = sum + Extended(b);
        Extended whole = floor(sum);
        const Extended part = sum - whole; // exact
        if (part > 0.5 || (part == 0.5 && fmod(whole, Extended(2)) != 0)) {
            whole += 1;
        }
        return static_cast<uint32_t>(whole.convert_to<int64_t>());
    }
};
#endif

} // namespace lumora::exact::test
