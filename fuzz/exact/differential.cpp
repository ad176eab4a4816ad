// The two exact paths side by side: every step of the x87 (its 80-bit long double under the
// show's control word) and of the software extended format must give the same bits, for any
// doubles and whole numbers, and so must the plain-double shortcuts that run in front of them.
// Only where long double is the x87's format (x86 with GCC or clang).
//
// Input: a sequence of steps, each a byte (its value mod 6) followed by its operands
// (operand_bytes.h): 0 Add(a, b); 1 Subtract(a, b); 2 Divide(n, d); 3 PackExtended(r, g, b), each
// channel clamped to 0..255 as the show clamps it; 4 Less80(a); 5 AddHueStep(a, +-0.05).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fpu_control.h>

#include "exact.h"
#include "operand_bytes.h"
#include "portable_steps.h"

#if LUMORA_EXACT_PORTABLE
#error "the differential target compares the x87 path with the portable one: build it on the x87"
#endif

namespace lumora::fuzz {

namespace {

// 64-bit significand, round to nearest, every exception masked.
constexpr fpu_control_t ShowX87Control = 0x133F;

void UseShowX87Control() {
    fpu_control_t current = 0;
    _FPU_GETCW(current);
    if (current != ShowX87Control) {
        const fpu_control_t show = ShowX87Control;
        _FPU_SETCW(show);
    }
}

uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

bool IsSignallingNaN(double value) {
    return std::isnan(value) && (Bits(value) & (uint64_t{1} << 51)) == 0;
}

// Of two NaNs with a signalling one, the x87 gives the one the compiler happens to load first:
// no fixed answer to compare with.
bool NaNsWithoutOrder(double a, double b) {
    return std::isnan(a) && std::isnan(b) && (IsSignallingNaN(a) || IsSignallingNaN(b));
}

// Stops the run with the step, its operands and both answers.
void Same(const char* step, double a, double b, double x87, double portable) {
    if (Bits(x87) != Bits(portable)) {
        std::fprintf(stderr, "%s(%a, %a): x87 %a (%016llx), portable %a (%016llx)\n", step, a, b,
                     x87, static_cast<unsigned long long>(Bits(x87)), portable,
                     static_cast<unsigned long long>(Bits(portable)));
        std::abort();
    }
}

double Channel(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 255.0);
}

void SumStep(OperandBytes& in, bool subtract) {
    const double a = in.Double();
    const double b = in.Double();
    if (NaNsWithoutOrder(a, b)) {
        return;
    }
    if (subtract) {
        Same("Subtract", a, b, Subtract(a, b), exact::Subtract(a, b));
    } else {
        Same("Add", a, b, Add(a, b), exact::Add(a, b));
    }
}

void QuotientStep(OperandBytes& in) {
    const int64_t numerator = in.Integer();
    const double denominator = in.Double();
    const double x87 = Divide(numerator, denominator);
    const double portable = exact::Divide(numerator, denominator);
    if (Bits(x87) != Bits(portable)) {
        std::fprintf(stderr, "Divide(%lld, %a): x87 %a, portable %a\n",
                     static_cast<long long>(numerator), denominator, x87, portable);
        std::abort();
    }
}

void PackStep(OperandBytes& in) {
    const double red = Channel(in.Double());
    const double green = Channel(in.Double());
    const double blue = Channel(in.Double());
    const uint32_t x87 = PackExtended(red, green, blue);
    const uint32_t portable = exact::PackExtended(red, green, blue);
    if (x87 != portable) {
        std::fprintf(stderr, "PackExtended(%a, %a, %a): x87 %08x, portable %08x\n", red, green,
                     blue, x87, portable);
        std::abort();
    }
}

// The shortcuts are compared with the portable step, which never depends on the mode.
void ShortcutStep(OperandBytes& in, bool hue) {
    const double a = in.Double();
    if (hue) {
        const double step = (in.Byte() & 1) != 0 ? -0.05 : 0.05;
        Same("AddHueStep", a, step, AddHueStep(a, step), exact::Add(a, step));
    } else {
        Same("Less80", a, 80.0, Less80(a), exact::Subtract(a, 80.0));
    }
}

} // namespace

} // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora::fuzz;
    UseShowX87Control();
    OperandBytes in(data, size);
    while (!in.AtEnd()) {
        switch (in.Byte() % 6) {
        case 0:
            SumStep(in, false);
            break;
        case 1:
            SumStep(in, true);
            break;
        case 2:
            QuotientStep(in);
            break;
        case 3:
            PackStep(in);
            break;
        case 4:
            ShortcutStep(in, false);
            break;
        default:
            ShortcutStep(in, true);
            break;
        }
    }
    return 0;
}
