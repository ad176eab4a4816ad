// Where the marks land: trace rows, cross marks, the column walk's overlaps and reach.
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "canvas.h"
#include "fixed_colour_scope.h"
#include "trace_rows.h"

namespace lumora::test {
namespace {

// Three channels for the upper trace, then three for the lower. Arms are 80 below their centre,
// taken before clamping: 400 gives 0xFF in both, since 320 is still past 255, while 80 gives 0x50
// in the centre and 0 in the arm.
constexpr FixedColours YellowOverGreen{400, 400, 80, 80, 400, 80};
constexpr LumoraPixel UpperCentre = 0x00FFFF50;
constexpr LumoraPixel UpperArm = 0x00FFFF00;
constexpr LumoraPixel LowerCentre = 0x0050FF50;
constexpr LumoraPixel LowerArm = 0x0000FF00;

struct RowCase {
    int32_t height;
    int sample;
    int32_t upper_row;
    int32_t lower_row;
};

TEST(TraceRows, FallBackToTheMiddleWhereTheSampleLeavesNoRoom) {
    // The middle row is height / 2; the upper trace rises from it by the sample and the lower one
    // falls by it. The upper row must be at least 2 and the lower at most height - 3, or that
    // trace alone goes back to the middle. At height 480, sample 238 gives upper row 2, which
    // stands, and lower row 478, which is past 477 and becomes 240.
    const RowCase cases[] = {
        {480, 0, 240, 240},   {480, 237, 3, 477}, {480, 238, 2, 240}, {480, 239, 240, 240},
        {480, 255, 240, 240}, {6, 0, 3, 3},       {6, 1, 2, 3},       {6, 2, 3, 3},
        {5, 0, 2, 2},         {5, 1, 2, 2},       {5, 255, 2, 2},     {9, 0, 4, 4},
        {513, 255, 256, 256}, {514, 255, 2, 257}, {515, 255, 2, 512}, {3, 0, 1, 1},
        {0, 0, 0, 0},         {1, 7, 0, 0},       {2, 1, 1, 1},
    };
    for (const RowCase& c : cases) {
        // RowCase keeps the sample as an int so that the failure message prints a number; a
        // uint8_t would be streamed as a character.
        const auto sample = static_cast<uint8_t>(c.sample);
        EXPECT_EQ(UpperTraceRow(c.height, sample), c.upper_row)
            << "height " << c.height << " sample " << c.sample;
        EXPECT_EQ(LowerTraceRow(c.height, sample), c.lower_row)
            << "height " << c.height << " sample " << c.sample;
    }
}

using Picture = std::map<std::pair<int32_t, int32_t>, LumoraPixel>;

// Every sample 0: both traces on the middle row, each lower mark covering its column's upper
// mark. The band's centres are covered by the next column's left arm, all but the last.
Picture FlatBand(int32_t width, int32_t middle) {
    Picture picture;
    // The band is two columns wider than the frame: column 1's left arm lands in column 0 and the
    // last column's right arm in width + 1.
    for (int32_t x = 0; x <= width + 1; ++x) {
        picture[{middle, x}] = LowerArm;
    }
    for (int32_t x = 1; x <= width; ++x) {
        picture[{middle - 1, x}] = LowerArm;
        picture[{middle + 1, x}] = LowerArm;
    }
    // Must follow the first loop, which has already filled this cell with the arm colour.
    picture[{middle, width}] = LowerCentre;
    return picture;
}

// Checks the full Pitch of each row, not just the width, so a stray write into the padding fails
// too. A cell missing from expected must still be Untouched.
void ExpectPicture(const Canvas& canvas, const Picture& expected) {
    for (int32_t row = 0; row < canvas.Height; ++row) {
        for (int32_t column = 0; column < canvas.Pitch; ++column) {
            const auto it = expected.find({row, column});
            const LumoraPixel want = it == expected.end() ? Untouched : it->second;
            EXPECT_EQ(canvas.At(row, column), want) << "at (" << row << ", " << column << ")";
        }
    }
}

TEST(CrossMarks, FlatTracesMakeABandInTheLowerArmColour) {
    // Pitch 12 is the width plus the two outer arm columns, so nothing wraps; height 9 puts the
    // middle on row 4.
    Canvas canvas(10, 9, 12);
    DrawFixedColourScope(canvas.AsFrame(), YellowOverGreen);
    ExpectPicture(canvas, FlatBand(10, 4));
}

TEST(CrossMarks, RaisedUpperMarkShowsAboveTheBand) {
    Canvas canvas(10, 9, 12);
    // Column 5 reads entry 5, so its upper centre rises from row 4 to row 2.
    canvas.Record.Samples[0][5] = 2;
    DrawFixedColourScope(canvas.AsFrame(), YellowOverGreen);
    Picture expected = FlatBand(10, 4);
    expected[{2, 5}] = UpperCentre;
    expected[{1, 5}] = UpperArm;
    expected[{2, 4}] = UpperArm;
    expected[{2, 6}] = UpperArm;
    expected[{3, 5}] = LowerArm; // written last, by column 5's lower mark
    ExpectPicture(canvas, expected);
}

// With Pitch = Width the last column wraps into the start of the rows below; at Height 5 its
// lower arm reaches the last row's first pixel and nothing leaves the buffer.
TEST(CrossMarks, PitchEqualToWidthWrapsTheLastColumn) {
    Canvas canvas(4, 5, 4);
    // A sample of 200 leaves no room at height 5, so both traces fall back to row 2.
    canvas.FillSamples(0, 200);
    canvas.FillSamples(1, 200);
    DrawFixedColourScope(canvas.AsFrame(), YellowOverGreen);
    // Column 4 of row 2 is index 2 * 4 + 4 = 12, which is row 3, column 0. The right arm is index
    // 13 and the lower arm index 16, the first pixel of row 4.
    EXPECT_EQ(canvas.At(3, 0), LowerCentre); // the last column's centre
    EXPECT_EQ(canvas.At(3, 1), LowerArm);    // its right arm
    EXPECT_EQ(canvas.At(4, 0), LowerArm);    // its lower arm
    EXPECT_EQ(canvas.At(0, 0), Untouched);
    EXPECT_EQ(canvas.At(4, 1), Untouched);
}

TEST(CrossMarks, WidthOneTouchesColumnsZeroToTwo) {
    Canvas canvas(1, 480, 640);
    // The walk starts at column 1, so entry 1 is the one that counts. From the middle row 240,
    // sample 10 puts the upper centre on row 230 and sample 20 the lower on row 260.
    canvas.Record.Samples[0][1] = 10;
    canvas.Record.Samples[1][1] = 20;
    DrawFixedColourScope(canvas.AsFrame(), YellowOverGreen);
    const Picture expected = {
        {{230, 1}, UpperCentre}, {{230, 0}, UpperArm}, {{230, 2}, UpperArm},
        {{229, 1}, UpperArm},    {{231, 1}, UpperArm}, {{260, 1}, LowerCentre},
        {{260, 0}, LowerArm},    {{260, 2}, LowerArm}, {{259, 1}, LowerArm},
        {{261, 1}, LowerArm},
    };
    ExpectPicture(canvas, expected);
}

// Columns past 255 read the samples again from entry 0; the header and entries 256..511 never
// count.
TEST(CrossMarks, WideFramesReadSamplesModulo256) {
    Canvas plain(300, 40, 302);
    plain.Record.Samples[0][44] = 10;
    // Copied after the sample is set, so the two canvases differ just in the header and the
    // entries written below.
    Canvas noisy = plain;
    noisy.Record.HeaderWord = 0xFFFFFFFF;
    // Were these entries read, column 300 would take a 7 and its upper centre would land on row 13
    // instead of row 10.
    for (int i = 256; i < 512; ++i) {
        noisy.Record.Samples[0][i] = 7;
        noisy.Record.Samples[1][i] = 9;
    }
    DrawFixedColourScope(plain.AsFrame(), YellowOverGreen);
    DrawFixedColourScope(noisy.AsFrame(), YellowOverGreen);
    EXPECT_EQ(plain.Pixels, noisy.Pixels);
    EXPECT_EQ(plain.At(10, 44), UpperCentre);
    EXPECT_EQ(plain.At(10, 300), UpperCentre); // column 300 reads entry 44 too
}

struct ColourCase {
    FixedColours args;
    LumoraPixel upper_centre, upper_arm, lower_centre, lower_arm;
};

TEST(FixedColourScope, PacksItsSixArgumentsIntoFourColours) {
    // The rows cover both ends of the clamp after the 80 is taken off. 260 shows as 0xFF in the
    // centre but leaves 180 = 0xB4 in the arm; 335 leaves exactly 255, 334 leaves 254 = 0xFE, and
    // 80 leaves 0.
    const ColourCase cases[] = {
        {{400, 400, 80, 80, 400, 80}, 0x00FFFF50, 0x00FFFF00, 0x0050FF50, 0x0000FF00},
        {{260, 260, 260, 0, 200, 400}, 0x00FFFFFF, 0x00B4B4B4, 0x0000C8FF, 0x000078FF},
        {{400, 400, 200, 0, 80, 250}, 0x00FFFFC8, 0x00FFFF78, 0x000050FA, 0x000000AA},
        {{200, 250, 0, 400, 400, 80}, 0x00C8FA00, 0x0078AA00, 0x00FFFF50, 0x00FFFF00},
        {{0, 0, 0, 0, 0, 0}, 0, 0, 0, 0},
        {{255, 255, 255, 255, 255, 255}, 0x00FFFFFF, 0x00AFAFAF, 0x00FFFFFF, 0x00AFAFAF},
        {{80, 80, 80, 335, 336, 334}, 0x00505050, 0x00000000, 0x00FFFFFF, 0x00FFFFFE},
    };
    for (const ColourCase& c : cases) {
        ScopeProbe probe(1);
        DrawFixedColourScope(probe.AsFrame(), c.args);
        EXPECT_EQ(probe.UpperCentre(1), c.upper_centre);
        EXPECT_EQ(probe.UpperArm(1), c.upper_arm);
        EXPECT_EQ(probe.LowerCentre(1), c.lower_centre);
        EXPECT_EQ(probe.LowerArm(1), c.lower_arm);
        // Two marks of five pixels each; a smaller count would mean that they overlap and hide
        // each other's colours.
        EXPECT_EQ(probe.CountWritten(), 10u);
    }
}

TEST(FixedColourScope, NoColumnsWritesNothing) {
    // The frame lends no sample record, so the walk has to end before it reads a sample.
    for (const int32_t width : {0, -1, INT32_MIN}) {
        Canvas canvas(4, 9, 6);
        DrawFixedColourScope(Frame{canvas.Pixels.data(), width, 9, 6, nullptr}, YellowOverGreen);
        EXPECT_EQ(canvas.CountWritten(), 0u) << "width " << width;
    }
}

} // namespace
} // namespace lumora::test
