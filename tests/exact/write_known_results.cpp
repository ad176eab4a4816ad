// Writes known_results_table.h: the x87's results (control word 0x133F) for a sample of the
// operands the differential tests use, and the digest of its results over a long stream of
// random ones, for targets that have no x87 to compare with.
//
//   build/default/tests/exact/lumora_exact_write_known_results > tests/exact/known_results_table.h
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "operands.h"
#include "references.h"
#include "results_digest.h"

namespace lumora::exact::test {
namespace {

// Every step-th element.
template <class T> std::vector<T> Every(const std::vector<T>& all, size_t step) {
    std::vector<T> out;
    for (size_t i = 0; i < all.size(); i += step) {
        out.push_back(all[i]);
    }
    return out;
}

void WriteSums(const std::vector<SumOperands>& cases) {
    std::printf("inline constexpr KnownSum KnownSums[] = {\n");
    for (const SumOperands& o : cases) {
        if (std::isnan(o.a) && std::isnan(o.b) && (IsSignallingNaN(o.a) || IsSignallingNaN(o.b))) {
            continue; // the x87's choice there depends on the order of the loads
        }
        std::printf("    {0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%016" PRIx64
                    "},\n",
                    Bits(o.a), Bits(o.b), Bits(X87Steps::Add(o.a, o.b)),
                    Bits(X87Steps::Subtract(o.a, o.b)));
    }
    std::printf("};\n\n");
}

void WriteQuotients(const std::vector<QuotientOperands>& cases) {
    std::printf("inline constexpr KnownQuotient KnownQuotients[] = {\n");
    for (const QuotientOperands& o : cases) {
        // The most negative numerator is written as an expression: its literal does not exist.
        if (o.numerator == INT64_MIN) {
            std::printf("    {INT64_MIN, ");
        } else {
            std::printf("    {%" PRId64 ", ", o.numerator);
        }
        std::printf("0x%016" PRIx64 ", 0x%016" PRIx64 "},\n", Bits(o.denominator),
                    Bits(X87Steps::Divide(o.numerator, o.denominator)));
    }
    std::printf("};\n\n");
}

void WritePacks(const std::vector<PackOperands>& cases) {
    std::printf("inline constexpr KnownPack KnownPacks[] = {\n");
    for (const PackOperands& o : cases) {
        std::printf(
            "    {0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%06" PRIx32 "},\n",
            Bits(o.red), Bits(o.green), Bits(o.blue), X87Steps::Pack(o.red, o.green, o.blue));
    }
    std::printf("};\n");
}

template <class T, class Draw> std::vector<T> Random(size_t count, Draw draw) {
    std::vector<T> out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(draw());
    }
    return out;
}

template <class T> std::vector<T> Joined(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace
} // namespace lumora::exact::test

int main() {
    using namespace lumora::exact::test;
    const X87ShowMode mode;
    OperandSource source(11);
    std::printf(
        "// Written by lumora_exact_write_known_results (write_known_results.cpp) on x86-64:\n"
        "// the x87's results under control word 0x133F. Do not edit; write it anew.\n"
        "#pragma once\n\n#include <cstdint>\n\n#include \"known_results.h\"\n\n"
        "namespace lumora::exact::test {\n\n");
    WriteSums(Joined(Joined(Every(BoundarySums(), 4), Every(NearTieSums(4), 20)),
                     Random<SumOperands>(500, [&] { return source.RandomSum(); })));
    WriteQuotients(Joined(Joined(BoundaryQuotients(), Every(NearTieQuotients(5), 20)),
                          Random<QuotientOperands>(500, [&] { return source.RandomQuotient(); })));
    WritePacks(Joined(Joined(Every(BoundaryPacks(), 8), Every(NearHalfPacks(6), 40)),
                      Random<PackOperands>(500, [&] { return source.RandomPack(); })));
    std::printf(
        "\n// ResultsDigest of the x87's steps over DigestOperands random operands of each kind.\n"
        "inline constexpr uint64_t KnownResultsDigest = 0x%016" PRIx64 ";\n",
        ResultsDigest<X87Steps>(DigestOperands));
    std::printf("\n} // namespace lumora::exact::test\n");
    return 0;
}
