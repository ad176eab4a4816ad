// `lumora play` and `lumora devices` on the command line: what is read, and what is refused
// before anything is loaded.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "fixtures.h"

namespace lumora::host {
namespace {

// The result is a variant: options for the command that was read, or a UsageMistake when the words
// are refused, so both tests inspect a value.
CommandLine Parse(std::vector<std::string> words) {
    return test::WithArgv(std::move(words), ParseCommandLine);
}

TEST(PlayOptionsTest, ReadsTheSongOrTheCaptureSourceAndTheOptions) {
    // std::get throws if the words were refused, so an unexpected refusal fails the test here,
    // before any field is compared.
    const auto song = std::get<PlayOptions>(
        Parse({"play", "song.flac", "--size", "320x200", "--fps", "30", "--start", "1:05",
               "--duration", "10", "--loop", "--av-offset", "-40", "--trail", "fade", "--samples",
               "signed", "--fullscreen"}));
    EXPECT_EQ(song.source, PlaySource::Song);
    EXPECT_EQ(song.audio, "song.flac");
    EXPECT_EQ(song.width, 320);
    EXPECT_EQ(song.height, 200);
    EXPECT_EQ(song.fps->num, 30);
    // 1:05 is minutes and seconds: 1 * 60 + 5 = 65.
    EXPECT_EQ(song.start, 65);
    EXPECT_EQ(song.duration, 10);
    EXPECT_TRUE(song.loop);
    // The leading dash of -40 must not make it an option of its own.
    EXPECT_EQ(song.av_offset_ms, -40);
    EXPECT_EQ(song.trail, Trail::Fade);
    EXPECT_EQ(song.mapping, SampleMapping::Signed);
    EXPECT_TRUE(song.fullscreen);

    // Leaving out the song is accepted: the source is still Song, with an empty name, and size and
    // rate stay unset rather than holding a default.
    const auto demo = std::get<PlayOptions>(Parse({"play"}));
    EXPECT_EQ(demo.source, PlaySource::Song);
    EXPECT_EQ(demo.audio, "");
    EXPECT_FALSE(demo.width.has_value());
    EXPECT_FALSE(demo.fps.has_value());

    struct Capture {
        std::vector<std::string> words;
        std::string source;
    };
    // The name after --capture is optional. In the last row --duration follows directly and must
    // be read as an option, leaving the name empty.
    for (const Capture& c :
         {Capture{{"play", "--capture"}, ""}, Capture{{"play", "--capture", "mic"}, "mic"},
          Capture{{"play", "--capture", "Monitor of Speakers"}, "Monitor of Speakers"},
          Capture{{"play", "--capture", "--duration", "3"}, ""}}) {
        const auto play = std::get<PlayOptions>(Parse(c.words));
        EXPECT_EQ(play.source, PlaySource::Capture);
        EXPECT_EQ(play.capture, c.source);
    }
    EXPECT_TRUE(std::holds_alternative<DevicesOptions>(Parse({"devices"})));
}

TEST(PlayOptionsTest, RefusesWhatCannotBePlayed) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    // The first three rows combine options that are accepted separately elsewhere in these tests;
    // the others hold one bad value or an extra word.
    const Case cases[] = {
        {{"play", "a.wav", "--capture"}, "not both"},
        {{"play", "--capture", "--start", "3"}, "--start needs a SONG"},
        {{"play", "--capture", "--loop"}, "--loop needs a SONG"},
        {{"play", "--size", "640"}, "--size 640"},
        {{"play", "--fps", "0"}, "--fps 0"},
        {{"play", "--av-offset", "20000"}, "--av-offset"},
        {{"play", "--trail", "smear"}, "--trail smear"},
        {{"play", "--duration", "0"}, "--duration 0"},
        {{"devices", "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.words);
        // Stops the test before std::get below could throw on another alternative; later rows are
        // then not tried.
        ASSERT_TRUE(std::holds_alternative<UsageMistake>(parsed)) << c.message;
        EXPECT_NE(std::get<UsageMistake>(parsed).message.find(c.message), std::string::npos)
            << std::get<UsageMistake>(parsed).message;
    }
}

} // namespace
} // namespace lumora::host
