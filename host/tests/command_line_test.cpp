/*
 * Checks how command-line text becomes values the host can run on. The first tests call the
 * single-value parsers directly: a good value is compared exactly, and a bad one must throw
 * HostError. The later ones pass whole command lines through Parse, whose result is a variant:
 * options for one render, a batch, text to show, or a mistake, so each test checks which
 * alternative it holds before reading it. The last test stands apart and steps a ProgrammeTimeline
 * frame by frame, where each expected number depends on all the calls before it.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/host_error.h"
#include "cli/command_line.h"
#include "cli/option_values.h"
#include "fixtures.h"
#include "frame/programme_timeline.h"
#include "output/output_format.h"

namespace lumora::host {
namespace {

// The separator may be either case, and the limits differ by side: a width of 1 passes with height
// 3, while a height of 2 is refused even beside a good width.
TEST(ParseSizeTest, AcceptsSizesWithinLimitsAndRejectsTheRest) {
    int32_t w = 0;
    int32_t h = 0;
    ParseSize("640x480", w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ParseSize("1X3", w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 3);
    for (const char* bad : {"640", "640x", "x480", "0x480", "640x2", "-4x480", "640x480x2",
                            "9000x480", "64 x48", "axb"}) {
        // Only the throw is checked; what w and h hold afterwards is left open, so no caller
        // should lean on it.
        EXPECT_THROW(ParseSize(bad, w, h), HostError) << bad;
    }
}

TEST(ParseFrameRateTest, KeepsRatesExact) {
    struct Case {
        const char* text;
        int64_t num, den;
    };
    for (const Case c : {Case{"60", 60, 1}, Case{"29.97", 2997, 100},
                         Case{"30000/1001", 30000, 1001}, Case{"12.5", 25, 2}}) {
        const FrameRate rate = ParseFrameRate(c.text);
        EXPECT_EQ(rate.num, c.num) << c.text;
        EXPECT_EQ(rate.den, c.den) << c.text;
    }
    // "1/2" and "2000" are well-formed numbers, refused for their range and not their spelling.
    for (const char* bad : {"", "0", "-5", "fast", "60/0", "1/2", "2000", "nan"}) {
        EXPECT_THROW(ParseFrameRate(bad), HostError) << bad;
    }
}

TEST(ParseTimeTest, ReadsSecondsAndClockTimes) {
    EXPECT_DOUBLE_EQ(ParseTime("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(ParseTime("1:30"), 90.0);
    // 1 x 3600 + 2 x 60 + 3.5 = 3723.5.
    EXPECT_DOUBLE_EQ(ParseTime("1:02:03.5"), 3723.5);
    // 2777 x 3600 + 46 x 60 + 40 is exactly 10,000,000, so the limit itself is still accepted.
    EXPECT_DOUBLE_EQ(ParseTime("2777:46:40"), 1e7);
    // Past 10,000,000 s a time would overflow the frame and sample counts made from it.
    for (const char* bad :
         {"", "-1", "1:60", "1:2:3:4", "soon", "1::2", "10000000.5", "1e300", "1e308:00"}) {
        EXPECT_THROW(ParseTime(bad), HostError) << bad;
    }
    EXPECT_EQ(ParseTimes("1,2.5,0:03"), (std::vector<double>{1.0, 2.5, 3.0}));
    // An empty item is an error and is not skipped, so a stray comma cannot silently drop a time.
    EXPECT_THROW(ParseTimes("1,,2"), HostError);
}

// The extension decides, in either case, but .png counts only with a frame number pattern in the
// name: a plain "frame.png" could hold just one frame of a sequence.
TEST(OutputFormatTest, FollowsTheOutputName) {
    EXPECT_EQ(FormatFromPath("a/b.mp4"), OutputFormat::Mp4);
    EXPECT_EQ(FormatFromPath("B.MKV"), OutputFormat::Mkv);
    EXPECT_EQ(FormatFromPath("x.webm"), OutputFormat::Webm);
    EXPECT_EQ(FormatFromPath("x.gif"), OutputFormat::Gif);
    EXPECT_EQ(FormatFromPath("frames/%05d.png"), OutputFormat::PngSequence);
    for (const char* bad : {"out.avi", "out", "frame.png", "out.null", "frames/%s.png"}) {
        EXPECT_THROW(FormatFromPath(bad), HostError) << bad;
    }
}

TEST(FramePathTest, NumbersFramesFromThePattern) {
    EXPECT_EQ(FramePath("frames/%05d.png", 7), "frames/00007.png");
    EXPECT_EQ(FramePath("f%d.png", 123), "f123.png");
    // Without a leading 0 the width pads with spaces, as printf does.
    EXPECT_EQ(FramePath("f%3d.png", 5), "f  5.png");
    // "%%" gives one percent sign and does not count as the frame number's place.
    EXPECT_EQ(FramePath("100%%-%02d.png", 3), "100%-03.png");
    // The width is a minimum: a longer number keeps all its digits, so late frames do not
    // overwrite earlier ones.
    EXPECT_EQ(FramePath("f%02d.png", 12345), "f12345.png");
    // Exactly one decimal conversion is required; two, none or another kind all throw.
    EXPECT_THROW(FramePath("f%d%d.png", 1), HostError);
    EXPECT_THROW(FramePath("f.png", 1), HostError);
    EXPECT_THROW(FramePath("f%x.png", 1), HostError);
}

// The words start at the subcommand, without a program name.
CommandLine Parse(std::vector<std::string> words) {
    return test::WithArgv(std::move(words), ParseCommandLine);
}

TEST(ParseCommandLineTest, AnswersOptionsWithTheirDefaults) {
    // No -f is given, so the format has to come from the .webm name; size, rate, samples and
    // preset are left out to show their defaults.
    const CommandLine parsed =
        Parse({"render", "-o", "out.webm", "--crf", "40", "--trail", "fade"});
    ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed));
    const auto& render = std::get<RenderOptions>(parsed);
    EXPECT_EQ(render.format, OutputFormat::Webm);
    EXPECT_EQ(render.width, 640);
    EXPECT_EQ(render.height, 480);
    EXPECT_EQ(render.fps.num, 60);
    EXPECT_EQ(render.fps.den, 1);
    EXPECT_EQ(render.trail, Trail::Fade);
    EXPECT_EQ(render.mapping, SampleMapping::Offset);
    EXPECT_EQ(render.crf, 40);
    EXPECT_EQ(render.preset, "medium");

    // The bracketed values in the help must agree with the defaults checked above; a default
    // changed in one place only fails here.
    const CommandLine help = Parse({"render", "--help"});
    ASSERT_TRUE(std::holds_alternative<ShowText>(help));
    for (const char* shown :
         {"[640x480]", "[60]", "[clear]", "[offset]", "[medium]", "Exit status"}) {
        EXPECT_NE(std::get<ShowText>(help).text.find(shown), std::string::npos) << shown;
    }
}

// A wrong command line comes back as one line to print; the parser itself prints nothing.
TEST(ParseCommandLineTest, AnswersMistakesWithoutPrinting) {
    struct Case {
        std::vector<std::string> words;
        // A fragment that the complaint must contain, not its whole text.
        const char* message;
    };
    const Case cases[] = {
        {{}, "A subcommand is required"},
        {{"render", "--bogus"}, "--bogus"},
        {{"render", "-f", "null", "--size", "640"}, "--size 640"},
        {{"render", "-f", "null", "--samples", "loud"}, "--samples loud"},
        {{"render", "-f", "avi"}, "-f avi"},
        {{"render", "-o", "a.mp4", "--size", "41x30"}, "even width and height"},
        {{"render", "-o", "a.mp4", "--preset", "bogus"}, "--preset bogus: expected one of"},
        {{"render", "-o", "a.mp4", "--sheet", "a.mp4"}, "the contact sheet is a .png file"},
        {{"render", "-o", "big/%03d.png", "--size", "8192x30", "--scale", "3"}, "over 16384"},
        // The stream's picture goes through the same check as render's.
        {{"stream", "a.wav", "-o", "out.flv", "--size", "41x30"}, "even width and height"},
        {{"stream", "a.wav", "-o", "out.flv", "--size", "8192x30", "--scale", "3"}, "over 16384"},
        {{"render", "a/x.wav", "b/x.mp3", "-o", "{name}.mp4"}, "would both write x.mp4"},
        {{"render", "a.wav", "b.wav", "-f", "null", "-j", "0"}, "--jobs"},
        {{"render", "-f", "null", "--toggle-at", "1,1e300"}, "at most 10000000 seconds"},
        // A line break in a value is shown escaped: the complaint stays one line.
        {{"render", "-f", "null", "--size", "64\nx48"}, "--size 64\\nx48"},
    };
    for (const Case& c : cases) {
        // Both captures are ended before the ASSERT below, which may leave the test: googletest
        // allows one capture per stream at a time, so one left running would break the next.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const CommandLine parsed = Parse(c.words);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(std::holds_alternative<UsageMistake>(parsed)) << c.message;
        const std::string& message = std::get<UsageMistake>(parsed).message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Several inputs make a batch, each render with its own names; one input stays a single render.
TEST(ParseCommandLineTest, FillsEachInputsNamesInABatch) {
    // {name} is the input's file name without folder or extension, and {index} counts from 1, so
    // b/c.flac, the second input, fills o/{name}-{index}.mp4 as o/c-2.mp4.
    const CommandLine batch = Parse({"render", "a.wav", "b/c.flac", "-o", "o/{name}-{index}.mp4",
                                     "--sheet", "{name}.png", "-j", "2"});
    ASSERT_TRUE(std::holds_alternative<RenderBatch>(batch));
    const auto& renders = std::get<RenderBatch>(batch).renders;
    EXPECT_EQ(std::get<RenderBatch>(batch).jobs, 2);
    ASSERT_EQ(renders.size(), 2U);
    EXPECT_EQ(renders[0].audio, "a.wav");
    EXPECT_EQ(renders[0].output, "o/a-1.mp4");
    EXPECT_EQ(renders[0].sheet, "a.png");
    EXPECT_EQ(renders[1].audio, "b/c.flac");
    EXPECT_EQ(renders[1].output, "o/c-2.mp4");
    EXPECT_EQ(renders[1].sheet, "c.png");
    EXPECT_EQ(renders[1].format, OutputFormat::Mp4);

    // With no input the placeholders are still filled, with "demo" and 1, while audio stays empty.
    const CommandLine demo = Parse({"render", "-o", "{name}{index}.gif"});
    ASSERT_TRUE(std::holds_alternative<RenderOptions>(demo));
    EXPECT_EQ(std::get<RenderOptions>(demo).output, "demo1.gif");
    EXPECT_TRUE(std::get<RenderOptions>(demo).audio.empty());
}

// The host's count must stay in step with the plug-in's FrameCounter through both loops and
// through toggles in the middle of either.
TEST(ProgrammeTimelineTest, FollowsBothLoopsAcrossToggles) {
    ProgrammeTimeline timeline;
    ProgrammeFrame drawn{};
    // Runs the first loop to its last frame, 900; the Advance after it must switch to the cycling
    // programme and restart at 1.
    for (int n = 1; n <= 900; ++n) {
        drawn = timeline.Advance();
    }
    EXPECT_EQ(drawn.number, 900);
    drawn = timeline.Advance();
    EXPECT_EQ(drawn.programme, Programme::Cycling);
    EXPECT_EQ(drawn.number, 1);
    // Starts at 2 because frame 1 was drawn just above; the count stands at 500 when the toggle
    // comes.
    for (int n = 2; n <= 500; ++n) {
        timeline.Advance();
    }
    // Toggle changes the programme but not the count, so the next frame is 501 and not 1.
    timeline.Toggle();
    drawn = timeline.Advance(); // the palette joins at 501, past its loop: it refreshes
    EXPECT_EQ(drawn.programme, Programme::Palette);
    EXPECT_EQ(drawn.number, 501);
    // The refresh ends the carried count, and the palette's own loop begins at 1.
    EXPECT_EQ(timeline.Advance().number, 1);
    for (int n = 2; n <= 150; ++n) {
        timeline.Advance();
    }
    timeline.Toggle();
    drawn = timeline.Advance(); // back on the cycling programme at 151
    EXPECT_EQ(drawn.programme, Programme::Cycling);
    EXPECT_EQ(drawn.number, 151);
}

} // namespace
} // namespace lumora::host
