// The command line of `lumora stream`: the output's kind from its URL or name, the inputs as
// written (radio URLs and --capture included) for the session to open, and the mistakes that
// stop it before anything is opened.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "base/host_error.h"
#include "cli/command_line.h"
#include "fixtures.h"

namespace lumora::host {
namespace {

CommandLine Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "stream");
    return test::WithArgv(std::move(words), ParseCommandLine);
}

TEST(StreamOptionsTest, TheOutputsKindFollowsItsUrlOrName) {
    const struct {
        const char* output;
        StreamTarget target;
    } cases[] = {
        {"rtmp://host/live", StreamTarget::Rtmp},
        {"rtmps://host:443/app", StreamTarget::Rtmp},
        {"srt://127.0.0.1:9000?mode=caller", StreamTarget::Srt},
        {"udp://239.0.0.1:1234", StreamTarget::Udp},
        {"www/live/show.m3u8", StreamTarget::Hls},
        {"show.ts", StreamTarget::TsFile},
        {"show.mkv", StreamTarget::MkvFile},
        {"show.flv", StreamTarget::FlvFile},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse({"song.flac", "-o", c.output});
        const auto* stream = std::get_if<StreamOptions>(&line);
        ASSERT_NE(stream, nullptr) << c.output;
        EXPECT_EQ(stream->session.output.target, c.target) << c.output;
    }
}

TEST(StreamOptionsTest, InputsReachTheSessionAsWritten) {
    const CommandLine line =
        Parse({"a.flac", "https://radio.example/stream.mp3", "http://radio.example:8000/live",
               "--capture", "-o", "rtmp://host/live", "--loop", "--shuffle", "--bitrate", "6M",
               "--keyframe-interval", "1", "--size", "720p", "--fps", "30"});
    const auto* stream = std::get_if<StreamOptions>(&line);
    ASSERT_NE(stream, nullptr) << std::get<UsageMistake>(line).message;
    EXPECT_EQ(stream->session.playlist.inputs,
              (std::vector<std::string>{"a.flac", "https://radio.example/stream.mp3",
                                        "http://radio.example:8000/live", "capture:"}));
    EXPECT_TRUE(stream->session.playlist.loop);
    EXPECT_TRUE(stream->session.playlist.shuffle);
    EXPECT_EQ(stream->session.bitrate, 6'000'000);
    EXPECT_EQ(stream->session.output.keyframe_interval, 1);
    EXPECT_EQ(stream->session.width, 1280);
    EXPECT_EQ(stream->session.height, 720);
    EXPECT_EQ(stream->session.preset, DefaultStreamPreset);
}

// Just at either bound, in each unit.
TEST(StreamOptionsTest, BitratesAtTheBoundsAreTaken) {
    const struct {
        const char* text;
        int64_t bits;
    } cases[] = {
        {"100M", 100'000'000}, {"100000k", 100'000'000}, {"100000000", 100'000'000},
        {"0.1M", 100'000},     {"100k", 100'000},        {"100000", 100'000},
        {"4500K", 4'500'000},  {"2.5m", 2'500'000},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse({"a.flac", "-o", "show.ts", "--bitrate", c.text});
        const auto* stream = std::get_if<StreamOptions>(&line);
        ASSERT_NE(stream, nullptr) << c.text << ": " << std::get<UsageMistake>(line).message;
        EXPECT_EQ(stream->session.bitrate, c.bits) << c.text;
    }
}

TEST(StreamOptionsTest, MistakesAreOneLineAndHideTheKey) {
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"-o", "rtmp://host/live"}, "nothing to stream"},
        {{"a.flac", "-o", "show.mp4"}, "give rtmp://"},
        {{"a.flac", "-o", "ftp://u:secretpass@host/app/secretkey"}, "ftp://u:****@host/app/****"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "fast"}, "--bitrate fast"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "10"}, "--bitrate 10"},
        // The bounds hold for the value in bits, whatever its unit.
        {{"a.flac", "-o", "show.ts", "--bitrate", "5000M"}, "--bitrate 5000M"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "100001k"}, "--bitrate 100001k"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "100000001"}, "--bitrate 100000001"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "100.5M"}, "--bitrate 100.5M"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "99.9k"}, "--bitrate 99.9k"},
        {{"a.flac", "-o", "show.ts", "--bitrate", "0.0999M"}, "--bitrate 0.0999M"},
        // An empty value is no rate: it used to pass as 0 and fail only in the sound encoder.
        {{"a.flac", "-o", "show.ts", "--sample-rate", ""}, "--sample-rate"},
        {{"a.flac", "-o", "show.ts", "--sample-rate", "44000"}, "--sample-rate: 44000 not in"},
        {{"a.flac", "-o", "show.ts", "--background", "transparent"}, "no alpha channel"},
        {{"a.flac", "-o", "show.ts", "--preset", "quick"}, "quick"},
        {{"a.flac", "-o", "show.ts", "--size", "321x240"}, "even"},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.words);
        const auto* mistake = std::get_if<UsageMistake>(&line);
        ASSERT_NE(mistake, nullptr) << c.says;
        EXPECT_NE(mistake->message.find(c.says), std::string::npos) << mistake->message;
        EXPECT_EQ(mistake->message.find("secret"), std::string::npos) << mistake->message;
        EXPECT_EQ(mistake->message.find('\n'), std::string::npos) << mistake->message;
    }
}

} // namespace
} // namespace lumora::host
