#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "frame/sample_mapping.h"

namespace lumora::host {
namespace {

struct MappingCase {
    float sample;
    SampleMapping mapping;
    uint8_t expected;
};

// Names the case by its values, not by its bytes (the struct has padding).
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.sample << (c.mapping == SampleMapping::Offset ? " offset -> " : " signed -> ")
         << int{c.expected};
}

class SampleByteTest : public ::testing::TestWithParam<MappingCase> {};

// The same byte whatever rounding the calling thread does.
TEST_P(SampleByteTest, MapsSample) {
    const MappingCase c = GetParam();
    for (const int rounding : {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        std::fesetround(rounding);
        const uint8_t byte = SampleByte(c.sample, c.mapping);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(byte, c.expected) << c.sample << " rounding " << rounding;
    }
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr auto Offset = SampleMapping::Offset;
constexpr auto Signed = SampleMapping::Signed;

INSTANTIATE_TEST_SUITE_P(
    Mappings, SampleByteTest,
    ::testing::Values(
        // Offset binary: silence 128, the extremes at 0 and 255, out of range clamped.
        MappingCase{0.0F, Offset, 128}, MappingCase{1.0F, Offset, 255},
        MappingCase{-1.0F, Offset, 0}, MappingCase{0.5F, Offset, 192},
        MappingCase{-0.5F, Offset, 64}, MappingCase{1.0F / 128, Offset, 129},
        MappingCase{-1.0F / 128, Offset, 127}, MappingCase{3.0F, Offset, 255},
        MappingCase{-3.0F, Offset, 0}, MappingCase{NaN, Offset, 128},
        // Halfway between two levels rounds to the even one, else to the nearer one.
        MappingCase{1.5F / 128, Offset, 130}, MappingCase{2.5F / 128, Offset, 130},
        MappingCase{-1.5F / 128, Offset, 126}, MappingCase{-2.5F / 128, Offset, 126},
        MappingCase{0.75F / 128, Offset, 129}, MappingCase{-0.75F / 128, Offset, 127},
        MappingCase{0.25F / 128, Offset, 128}, MappingCase{-0.25F / 128, Offset, 128},
        MappingCase{126.6F / 128, Offset, 255}, MappingCase{-127.4F / 128, Offset, 1},
        // Two's complement: silence 0, the first step below it wraps to 255.
        MappingCase{0.0F, Signed, 0}, MappingCase{-1.0F / 128, Signed, 255},
        MappingCase{-1.0F, Signed, 128}, MappingCase{1.0F, Signed, 127},
        MappingCase{NaN, Signed, 0}));

TEST(FillSampleRecordTest, PutsFirstChannelOnUpperTraceAndPadsWithSilence) {
    HostSampleRecord record{};
    record.HeaderWord = 0xDEADBEEF;
    const std::vector<float> upper(300, 0.5F);
    const std::vector<float> lower(300, -0.5F);
    FillSampleRecord(record, upper, lower, Offset);
    EXPECT_EQ(record.HeaderWord, 0U);
    EXPECT_EQ(record.Samples[0][0], 192);
    EXPECT_EQ(record.Samples[1][299], 64);
    EXPECT_EQ(record.Samples[0][300], 128);
    EXPECT_EQ(record.Samples[1][511], 128);
}

} // namespace
} // namespace lumora::host
