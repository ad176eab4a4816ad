// Records of the table of results the x87 gave (known_results_table.h), which every target's
// portable steps must reproduce: doubles as their bit patterns.
#pragma once

#include <cstdint>

namespace lumora::exact::test {

struct KnownSum {
    uint64_t a;
    uint64_t b;
    uint64_t sum;        // a + b
    uint64_t difference; // a - b
};

struct KnownQuotient {
    int64_t numerator;
    uint64_t denominator;
    uint64_t quotient;
};

struct KnownPack {
    uint64_t red;
    uint64_t green;
    uint64_t blue;
    uint32_t pixel;
};

} // namespace lumora::exact::test
