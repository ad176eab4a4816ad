// Time of each extended step done in software (src/exact) beside the same step on the x87, over
// operands of the kind the show feeds it. Run: build/default/bench/exact/lumora_exact_bench
// (lumora_exact_by_hand_bench: the same with the 128-bit division by hand).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "portable_steps.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && defined(__GLIBC__)
#define LUMORA_BENCH_HAS_X87 1
#include <fpu_control.h>

#include "exact_x87.h"
#else
#define LUMORA_BENCH_HAS_X87 0
#endif

namespace lumora::exact {
namespace {

constexpr size_t Operands = 4096;

struct Pair {
    double a, b;
};

// Channel values and the steps the show adds to them; values below 1/16, which is where the
// show's a - 80 takes the extended step; the gradient's column products and divisors; clamped
// channels.
struct Workload {
    Workload() {
        std::mt19937_64 bits(1);
        const auto fraction = [&] { return static_cast<double>(bits() >> 11) * 0x1p-53; };
        const double steps[] = {0.05, -0.05, 0.01, 1.0, -2.0, 3.0};
        for (size_t i = 0; i < Operands; ++i) {
            sums.push_back({fraction() * 300.0, steps[i % 6]});
            smalls.push_back({fraction() * 0x1p-4, 80.0});
            numerators.push_back(static_cast<int64_t>((i % 1920) + 1) * (i % 3 == 0 ? 12 : 2));
            divisors.push_back(1.0 + static_cast<double>(i % 1500) * 0.01);
            channels.push_back(fraction() * 255.0);
        }
    }
    std::vector<Pair> sums, smalls;
    std::vector<int64_t> numerators;
    std::vector<double> divisors, channels;
};

const Workload& Load() {
    static const Workload workload;
    return workload;
}

struct Portable {
    static double Add(double a, double b) { return exact::Add(a, b); }
    static double Subtract(double a, double b) { return exact::Subtract(a, b); }
    static double Divide(int64_t n, double d) { return exact::Divide(n, d); }
    static uint32_t Pack(double r, double g, double b) { return exact::PackExtended(r, g, b); }
};

#if LUMORA_BENCH_HAS_X87
// The show's own x87 steps (src/draw/exact_x87.h), as a build on the x87 path draws with them.
struct X87 {
    static double Add(double a, double b) { return lumora::Add(a, b); }
    static double Subtract(double a, double b) { return lumora::Subtract(a, b); }
    static double Divide(int64_t n, double d) { return lumora::Divide(n, d); }
    static uint32_t Pack(double r, double g, double b) { return lumora::PackExtended(r, g, b); }
};

// The show's x87 mode: 64-bit precision, round to nearest, every exception masked.
struct X87ShowMode {
    X87ShowMode() {
        _FPU_GETCW(saved);
        const fpu_control_t show = 0x133F;
        _FPU_SETCW(show);
    }
    ~X87ShowMode() { _FPU_SETCW(saved); }
    fpu_control_t saved;
};
#endif

template <class Steps> void AddStep(benchmark::State& state) {
    const auto& pairs = Load().sums;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            benchmark::DoNotOptimize(Steps::Add(p.a, p.b));
        }
    }
    state.SetItemsProcessed(state.iterations() * Operands);
}

template <class Steps> void SubtractStep(benchmark::State& state) {
    const auto& pairs = Load().smalls;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            benchmark::DoNotOptimize(Steps::Subtract(p.a, p.b));
        }
    }
    state.SetItemsProcessed(state.iterations() * Operands);
}

template <class Steps> void DivideStep(benchmark::State& state) {
    const Workload& load = Load();
    for (auto _ : state) {
        for (size_t i = 0; i < Operands; ++i) {
            benchmark::DoNotOptimize(Steps::Divide(load.numerators[i], load.divisors[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * Operands);
}

template <class Steps> void PackStep(benchmark::State& state) {
    const auto& c = Load().channels;
    for (auto _ : state) {
        for (size_t i = 0; i + 2 < Operands; ++i) {
            benchmark::DoNotOptimize(Steps::Pack(c[i], c[i + 1], c[i + 2]));
        }
    }
    state.SetItemsProcessed(state.iterations() * (Operands - 2));
}

// Interleaved: each step on the x87, then in software.
#if LUMORA_BENCH_HAS_X87
template <void (*Step)(benchmark::State&)> void UnderShowMode(benchmark::State& state) {
    const X87ShowMode mode;
    Step(state);
}
BENCHMARK(UnderShowMode<AddStep<X87>>)->Name("Add/x87");
#endif
BENCHMARK(AddStep<Portable>)->Name("Add/portable");
#if LUMORA_BENCH_HAS_X87
BENCHMARK(UnderShowMode<SubtractStep<X87>>)->Name("Subtract80/x87");
#endif
BENCHMARK(SubtractStep<Portable>)->Name("Subtract80/portable");
#if LUMORA_BENCH_HAS_X87
BENCHMARK(UnderShowMode<DivideStep<X87>>)->Name("Divide/x87");
#endif
BENCHMARK(DivideStep<Portable>)->Name("Divide/portable");
#if LUMORA_BENCH_HAS_X87
BENCHMARK(UnderShowMode<PackStep<X87>>)->Name("Pack/x87");
#endif
BENCHMARK(PackStep<Portable>)->Name("Pack/portable");

} // namespace
} // namespace lumora::exact

BENCHMARK_MAIN();
