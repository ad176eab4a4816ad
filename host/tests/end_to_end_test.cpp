// The lumora program end to end, on small generated inputs: what ffprobe finds in a video, a PNG
// frame against the module's own drawing of the same samples, and every kind of bad input.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "frame/frame_buffer.h"
#include "module/module_loader.h"
#include "output/png_io.h"
#include "wav_file.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

using test::Finished;
using test::PatternByte;
using test::ReadFile;
using test::RunLimit;

class EndToEndTest : public test::FolderTest {
  protected:
    EndToEndTest() : FolderTest("e2e") {}

    // Starts lumora with args in the test's directory; path_env replaces PATH when given.
    std::unique_ptr<test::Process> Start(const std::vector<std::string>& args,
                                         const std::string& path_env = "") {
        test::EnvChanges changes;
        if (!path_env.empty()) {
            changes["PATH"] = path_env;
        }
        return test::StartProgram(LUMORA_PROGRAM, args, changes, dir_);
    }

    Finished Lumora(const std::vector<std::string>& args, const std::string& path_env = "") {
        return Start(args, path_env)->Finish(RunLimit);
    }

    // Stereo 8-bit WAV of the pattern: the file's bytes are exactly the sample bytes.
    fs::path WriteU8Wav(const std::string& name, int rate, int frames) {
        test::WriteByteWav(dir_ / name, rate, frames);
        return dir_ / name;
    }

    // A FLAC file made by ffmpeg from a WAV of the pattern, its middle overwritten: it opens, and
    // fails where the damage lies.
    fs::path WriteDamagedFlac(const std::string& name) {
        WriteU8Wav("long.wav", 8000, 40000);
        const fs::path path = dir_ / name;
        const std::string command = "ffmpeg -nostdin -v error -y -i '" +
                                    (dir_ / "long.wav").string() + "' -sample_fmt s16 '" +
                                    path.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        fs::remove(dir_ / "long.wav");
        std::string bytes = ReadFile(path);
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i) {
            bytes[i] = static_cast<char>(i * 37);
        }
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Files in the test directory other than the ones lumora itself writes its messages to.
    std::vector<std::string> Outputs() const {
        return test::EntriesBelow(dir_, [](const fs::directory_entry& entry) {
            const std::string name = entry.path().filename().string();
            return name != "lumora.out" && name != "lumora.err" && name != "in.wav" &&
                   name != "damaged.flac" && name != "bad.wav" && name != "empty.wav" &&
                   name != "silent.mkv" && !entry.is_directory();
        });
    }
};

std::map<std::string, std::string> Probe(const fs::path& file, const char* stream) {
    const std::string command = std::string("ffprobe -v error -count_frames -select_streams ") +
                                stream +
                                " -show_entries stream=codec_name,width,height,r_frame_rate,"
                                "nb_read_frames,pix_fmt -of default=noprint_wrappers=1 '" +
                                file.string() + "'";
    std::map<std::string, std::string> fields;
    FILE* pipe = popen(command.c_str(), "r");
    char line[256];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        const size_t eq = text.find('=');
        if (eq != std::string::npos) {
            fields[text.substr(0, eq)] = text.substr(eq + 1, text.find_last_not_of("\n") - eq);
        }
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return fields;
}

// Encoded in the process: no ffmpeg program needed on PATH.
TEST_F(EndToEndTest, Mp4HasTheSizeFramesRateAndSound) {
    WriteU8Wav("in.wav", 8000, 16000);
    const Finished run = Lumora({"render", "in.wav", "-o", "out.mp4", "--size", "96x64", "--fps",
                                 "25", "--duration", "1.2", "--preset", "ultrafast"},
                                "/nonexistent");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, ""); // no progress bar when stderr is not a terminal
    auto video = Probe(dir_ / "out.mp4", "v:0");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["width"], "96");
    EXPECT_EQ(video["height"], "64");
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    EXPECT_EQ(video["nb_read_frames"], "30");
    EXPECT_EQ(Probe(dir_ / "out.mp4", "a:0")["codec_name"], "aac");
    EXPECT_EQ(Outputs(), std::vector<std::string>{"out.mp4"});
}

TEST_F(EndToEndTest, DemoSignalScaledWithSheetWhenNoAudioIsGiven) {
    const Finished run =
        Lumora({"render", "-o", "demo.mkv", "--size", "40x30", "--scale", "2", "--duration", "0.5",
                "--preset", "ultrafast", "--sheet", "sheet.png", "--toggle-every", "0.1"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto video = Probe(dir_ / "demo.mkv", "v:0");
    EXPECT_EQ(video["width"], "80");
    EXPECT_EQ(video["height"], "60");
    EXPECT_EQ(video["nb_read_frames"], "30");
    EXPECT_EQ(Probe(dir_ / "demo.mkv", "a:0")["codec_name"], "flac");
    const PngImage sheet = ReadPng(dir_ / "sheet.png");
    EXPECT_GT(sheet.width, 5 * 40);
    EXPECT_NE(run.out.find("sheet.png"), std::string::npos);
}

TEST_F(EndToEndTest, WebmAndGifKeepTheirCodecs) {
    WriteU8Wav("in.wav", 8000, 16000);
    struct Case {
        const char* output;
        const char* video;
        const char* pix_fmt;
        const char* sound; // "" when the format has none
    };
    for (const Case& c :
         {Case{"out.webm", "vp9", "yuv420p", "opus"}, Case{"out.gif", "gif", "bgra", ""}}) {
        SCOPED_TRACE(c.output);
        const Finished run = Lumora({"render", "in.wav", "-o", c.output, "--size", "64x48", "--fps",
                                     "20", "--duration", "0.5", "--trail", "fade"});
        ASSERT_EQ(run.status, 0) << run.err;
        auto video = Probe(dir_ / c.output, "v:0");
        EXPECT_EQ(video["codec_name"], c.video);
        EXPECT_EQ(video["pix_fmt"], c.pix_fmt);
        EXPECT_EQ(video["width"], "64");
        EXPECT_EQ(video["nb_read_frames"], "10");
        EXPECT_EQ(Probe(dir_ / c.output, "a:0")["codec_name"], c.sound);
    }
}

// Each PNG frame is exactly the picture the module draws through its entry points from the
// same sample bytes, with the host's trail applied between frames.
TEST_F(EndToEndTest, PngFramesEqualTheModulesDrawing) {
    constexpr int Rate = 8000;
    constexpr int Fps = 10;
    constexpr int32_t W = 300; // wider than 256 columns: the samples wrap
    constexpr int32_t H = 200;
    constexpr int Frames = 4;
    WriteU8Wav("in.wav", Rate, Rate);
    for (const char* trail : {"clear", "keep"}) {
        SCOPED_TRACE(trail);
        const std::string pattern = std::string(trail) + "/%03d.png";
        const Finished run = Lumora({"render", "in.wav", "-o", pattern, "--size", "300x200",
                                     "--fps", "10", "--duration", "0.4", "--trail", trail});
        ASSERT_EQ(run.status, 0) << run.err;

        PluginModule module(LUMORA_MODULE);
        const PluginDescriptor& plugin = module.Descriptor();
        std::vector<LumoraPixel> buffer(static_cast<size_t>(BufferPitch(W)) * H, 0);
        plugin.ResetShow();
        for (int k = 0; k < Frames; ++k) {
            HostSampleRecord record{};
            for (int i = 0; i < 512; ++i) {
                record.Samples[0][i] = PatternByte(k * Rate / Fps + i, 0);
                record.Samples[1][i] = PatternByte(k * Rate / Fps + i, 1);
            }
            if (std::string(trail) == "clear") {
                std::fill(buffer.begin(), buffer.end(), 0);
            }
            plugin.DrawFrame(buffer.data(), W, H, BufferPitch(W), &record);
            char name[32];
            std::snprintf(name, sizeof name, "%03d.png", k + 1);
            const PngImage image = ReadPng(dir_ / trail / name);
            ASSERT_EQ(image.width, W);
            ASSERT_EQ(image.height, H);
            int differ = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    differ += image.pixels[static_cast<size_t>(y * W + x)] !=
                              buffer[static_cast<size_t>(y * BufferPitch(W) + x)];
                }
            }
            EXPECT_EQ(differ, 0) << "frame " << k + 1;
        }
    }
}

TEST_F(EndToEndTest, InfoPrintsTheDescriptor) {
    const Finished run = Lumora({"info", "--plugin", LUMORA_MODULE});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Lumora visual plugin by KQ-TX"), std::string::npos);
    EXPECT_NE(run.out.find("FlagWord      7"), std::string::npos);
    EXPECT_NE(run.out.find("ToggleMode  present"), std::string::npos);
}

// Bad input: one line naming what and where, no output file, and the exit status of its kind:
// 2 for a command line that cannot be run, 1 for a failure while running it.
TEST_F(EndToEndTest, BadInputsFailWithOneLineAndLeaveNothing) {
    WriteU8Wav("in.wav", 8000, 8000);
    WriteDamagedFlac("damaged.flac");
    std::ofstream(dir_ / "bad.wav") << "RIFF this is not a sound file at all";
    std::ofstream(dir_ / "empty.wav");
    fs::create_directory(dir_ / "folder.wav");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i color=size=32x24:duration=1 '" +
                           (dir_ / "silent.mkv").string() + "'")
                              .c_str()),
              0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
        std::string path_env;
    };
    const std::vector<Case> cases = {
        {{"render", "missing.wav", "-o", "a.mp4"}, 1, "audio file not found: missing.wav", ""},
        {{"render", "bad.wav", "-o", "a.mp4"}, 1, "cannot decode audio bad.wav", ""},
        {{"render", "in.wav", "-o", "a.avi"}, 2, "unknown output type: a.avi", ""},
        {{"render", "in.wav", "-o", "a.png"}, 2, "needs a frame number", ""},
        {{"render", "in.wav", "-o", "a.mp4", "--plugin", NOT_A_PLUGIN},
         1,
         "exports no QueryModule",
         ""},
        {{"render", "in.wav", "-o", "a.mp4", "--plugin", "in.wav"},
         1,
         "cannot load plug-in in.wav",
         ""},
        {{"render", "in.wav", "-o", "a.mp4", "--plugin", "nowhere.so"},
         1,
         "plug-in not found: nowhere.so",
         ""},
        {{"info", "--plugin", NOT_A_PLUGIN}, 1, "exports no QueryModule", ""},
        {{"render", "empty.wav", "-o", "a.mp4"}, 1, "cannot decode audio empty.wav", ""},
        {{"render", "folder.wav", "-o", "a.mp4"}, 1, "folder.wav is a directory", ""},
        {{"render", "silent.mkv", "-o", "a.mp4"}, 1, "no audio stream in it", ""},
        // Fails while drawing, where the damage lies, with the sound track half written.
        {{"render", "damaged.flac", "-o", "a.mp4", "--size", "32x24", "--preset", "ultrafast"},
         1,
         "damaged.flac: damaged at 2.",
         ""},
        {{"render", "damaged.flac", "-f", "null"}, 1, "damaged.flac: damaged at 2.", ""},
        // The frames drawn before the damage are taken back.
        {{"render", "damaged.flac", "-o", "f/%03d.png", "--size", "32x24"},
         1,
         "damaged.flac: damaged at 2.",
         ""},
        {{"render", "in.wav", "-o", "a.mp4", "--size", "65x48"}, 2, "even width and height", ""},
        {{"render", "in.wav", "-o", "a.mp4", "--start", "5"}, 1, "past the end of the audio", ""},
        {{"render", "in.wav", "-o", "a.mp4", "--trail", "smear"}, 2, "--trail smear", ""},
        {{"render", "in.wav", "-o", "a.mp4", "--bogus"}, 2, "--bogus", ""},
        {{"render", "in.wav"}, 2, "no output", ""},
        // A missing folder is made; one that cannot be made (a file is in the way) is refused.
        {{"render", "in.wav", "-o", "in.wav/a.mp4"}, 1, "cannot make output directory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.message);
        const Finished run = Lumora(c.args, c.path_env);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind("lumora: ", 0), 0U) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(Outputs(), std::vector<std::string>{});
    }
}

// A line that quotes a URL with a key or a password, from a throw site that does not mask it (a
// library's message, a name taken for another kind), reaches the user masked all the same.
TEST_F(EndToEndTest, NoFailureLineShowsAKeyOrAPassword) {
    WriteU8Wav("in.wav", 8000, 8000);
    const std::string keyed = "rtmp://127.0.0.1:1/live/sk-live-0123";
    const std::string with_password = "rtmp://bob:hunter22@127.0.0.1:1/live/sk-live-0123";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string shown;
    } cases[] = {
        // render for stream: the output's name is quoted as a file's.
        {{"render", "in.wav", "-o", with_password},
         2,
         "unknown output type: rtmp://bob:****@127.0.0.1:1/live/****"},
        // The command line's own complaint, in its parser's words.
        {{"devices", keyed}, 2, "not expected: rtmp://127.0.0.1:1/live/****"},
        // The URL given as the key's file: a failure thrown while the command runs.
        {{"stream", "in.wav", "-o", "rtmp://127.0.0.1:1/live", "--key-file", with_password,
          "--plugin", LUMORA_MODULE},
         1,
         "--key-file rtmp://bob:****@127.0.0.1:1/live/****: cannot read"},
        // A server that never answers, given up on.
        {{"stream", "in.wav", "-o", with_password, "--reconnect-for", "1", "--size", "32x24",
          "--loop", "--plugin", LUMORA_MODULE},
         1,
         "gave up on rtmp://bob:****@127.0.0.1:1/live/****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.shown);
        const Finished run = Lumora(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
        for (const char* secret : {"hunter22", "sk-live-0123"}) {
            EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
        }
    }
}

// A stream of three silent songs with titles: each one's title shows from the first frame whose
// sound is its own (the first frame whose first sample is the song's), not a frame before nor
// after, in the song events and in the picture, where nothing but the title changes. One song
// starts inside a frame, one exactly on a frame's first sample.
TEST_F(EndToEndTest, EachSongsTitleShowsFromItsFirstFrame) {
    constexpr int Rate = 48000;
    constexpr int Fps = 30;
    constexpr int Width = 160;
    constexpr int Height = 120;
    const int lengths[] = {14887, 17113, 4000}; // starts at 0, 14887 and 32000
    const char* titles[] = {"First", "The second song", "3"};
    std::vector<std::string> args = {"stream"};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        const std::string name = "song" + std::to_string(i) + ".wav";
        ASSERT_TRUE(test::Shell(dir_, "ffmpeg -nostdin -v error -f lavfi -i "
                                      "anullsrc=r=48000:cl=stereo -af atrim=end_sample=" +
                                          std::to_string(lengths[i]) + " -metadata 'title=" +
                                          titles[i] + "' -c:a pcm_s16le " + name))
            << ReadFile(dir_ / "tools.txt");
        args.push_back(name);
    }
    for (const char* word : {"-o", "show.mkv", "--size", "160x120", "--fps", "30", "--preset",
                             "ultrafast", "--title", "auto", "--progress", "json", "--plugin"}) {
        args.emplace_back(word);
    }
    args.emplace_back(LUMORA_MODULE);
    const Finished run = Lumora(args);
    ASSERT_EQ(run.status, 0) << run.err;

    std::istringstream lines(run.err);
    std::vector<std::string> songs;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(R"("event":"song")") != std::string::npos) {
            songs.push_back(line);
        }
    }
    ASSERT_EQ(songs.size(), std::size(lengths)) << run.err;
    std::vector<int64_t> firsts;
    int64_t start = 0;
    for (size_t i = 0; i < songs.size(); ++i) {
        // The first frame k with k x Rate / Fps at or past the song's first sample.
        firsts.push_back((start * Fps + Rate - 1) / Rate);
        EXPECT_NE(songs[i].find(std::string(R"("title":")") + titles[i]), std::string::npos)
            << songs[i];
        EXPECT_NE(songs[i].find(R"("frame":)" + std::to_string(firsts.back()) + ","),
                  std::string::npos)
            << "song " << i << " starts at sample " << start << ", its first frame is "
            << firsts.back() << ": " << songs[i];
        start += lengths[i];
    }

    // The picture: each frame's place from its timestamp, and the frames that differ from the one
    // before by more than a quarter of the largest change (after the first frame's drawing).
    ASSERT_TRUE(test::Shell(dir_, "ffprobe -v error -select_streams v -show_entries "
                                  "frame=pts_time -of csv=p=0 show.mkv | tr -d , >pts.txt && "
                                  "ffmpeg -nostdin -v error -i show.mkv -fps_mode passthrough "
                                  "-f rawvideo -pix_fmt gray frames.gray"))
        << ReadFile(dir_ / "tools.txt");
    std::istringstream times(ReadFile(dir_ / "pts.txt"));
    std::vector<int64_t> places;
    for (double t = 0; times >> t;) {
        places.push_back(std::llround(t * Fps));
    }
    const std::string pixels = ReadFile(dir_ / "frames.gray");
    const size_t size = size_t{Width} * Height;
    ASSERT_EQ(pixels.size(), places.size() * size);
    ASSERT_GE(places.size(), 3U);
    std::vector<std::pair<int64_t, int64_t>> changes; // (frame, sum of differences)
    for (size_t f = 2; f < places.size(); ++f) {
        int64_t sum = 0;
        for (size_t i = 0; i < size; ++i) {
            sum += std::abs(static_cast<int>(static_cast<uint8_t>(pixels[f * size + i])) -
                            static_cast<uint8_t>(pixels[(f - 1) * size + i]));
        }
        changes.emplace_back(places[f] - places[0], sum);
    }
    int64_t largest = 0;
    for (const auto& change : changes) {
        largest = std::max(largest, change.second);
    }
    std::vector<int64_t> changed;
    std::string all;
    for (const auto& change : changes) {
        all += " " + std::to_string(change.first) + ":" + std::to_string(change.second);
        if (change.second * 4 > largest) {
            changed.push_back(change.first);
        }
    }
    EXPECT_EQ(changed, std::vector<int64_t>(firsts.begin() + 1, firsts.end()))
        << "frame:difference" << all;
}

TEST_F(EndToEndTest, ExistingOutputsAreKeptWithoutForce) {
    WriteU8Wav("in.wav", 8000, 8000);
    fs::create_directory(dir_ / "f");
    for (const char* name : {"old.mp4", "sheet.png", "f/002.png"}) {
        std::ofstream(dir_ / name) << "precious";
    }
    const std::vector<std::vector<std::string>> attempts = {
        {"render", "in.wav", "-o", "old.mp4", "--size", "32x24"},
        {"render", "in.wav", "-f", "null", "--sheet", "sheet.png"},
        {"render", "in.wav", "-o", "f/%03d.png", "--size", "32x24", "--duration", "0.3"},
    };
    for (const auto& args : attempts) {
        const Finished run = Lumora(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("already exists (use -y to overwrite)"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(ReadFile(dir_ / "old.mp4"), "precious");
    EXPECT_EQ(ReadFile(dir_ / "sheet.png"), "precious");
    EXPECT_FALSE(fs::exists(dir_ / "f/001.png"));

    // With -y the old file stays until the new one is complete: a render that fails keeps it.
    WriteDamagedFlac("damaged.flac");
    const Finished failed =
        Lumora({"render", "damaged.flac", "-o", "old.mp4", "--size", "32x24", "-y"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(ReadFile(dir_ / "old.mp4"), "precious");

    const Finished forced = Lumora({"render", "in.wav", "-o", "old.mp4", "--size", "32x24",
                                    "--duration", "0.2", "--preset", "ultrafast", "-y"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(ReadFile(dir_ / "old.mp4"), "precious");
}

// Ctrl-C in the middle of a render leaves nothing under the final name, and no temporary file.
TEST_F(EndToEndTest, InterruptLeavesNoOutput) {
    const auto lumora = Start({"render", "-o", "long.mp4", "--size", "320x240", "--preset",
                               "veryslow", "--duration", "20"});
    // Wait until the render is under way (its temporary file exists), then interrupt it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Outputs().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(Outputs().empty()) << "render never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lumora->Signal(SIGINT);
    const Finished run = lumora->Finish(RunLimit);
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

// Batch renders: one output per input, named from -o's {name} and {index}.
class BatchTest : public EndToEndTest {
  protected:
    // Short inputs, the same samples under each name.
    void WriteInputs(const std::vector<std::string>& names, int samples = 2000) {
        for (const std::string& name : names) {
            WriteU8Wav(name, 8000, samples);
        }
    }
    Finished Render(std::vector<std::string> inputs, const std::vector<std::string>& options) {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), options.begin(), options.end());
        return Lumora(args);
    }
    // Small, fast MP4s into out/{name}.mp4.
    Finished RenderMp4(std::vector<std::string> inputs, std::vector<std::string> options) {
        options.insert(options.end(),
                       {"-o", "out/{name}.mp4", "--size", "32x24", "--preset", "ultrafast"});
        return Render(std::move(inputs), options);
    }
};

// Side by side (--jobs 3), each render drives a show of its own: every frame of every input
// equals the frame of the same input rendered alone. (Long enough for the renders to overlap:
// through one shared module they would step one show's frames between them.)
TEST_F(BatchTest, EveryInputGetsItsOwnOutputAndItsOwnShow) {
    WriteInputs({"a.wav", "b.wav", "c.wav"}, 24000);
    fs::create_directory(dir_ / "out");
    const Finished batch = Render({"a.wav", "b.wav", "c.wav"}, {"-o", "out/{index}-{name}-%03d.png",
                                                                "--size", "32x24", "-j", "3"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.out.find("3 files: 3 done, 0 failed, 0 skipped"), std::string::npos)
        << batch.out;
    const Finished alone = Lumora({"render", "a.wav", "-o", "alone-%03d.png", "--size", "32x24"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const int frames = 180; // 3 s at 60 fps
    for (int k = 1; k <= frames; ++k) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%03d.png", k);
        const std::string expected = ReadFile(dir_ / ("alone" + std::string(suffix)));
        ASSERT_FALSE(expected.empty()) << "frame " << k;
        for (const char* name : {"1-a", "2-b", "3-c"}) {
            EXPECT_EQ(ReadFile(dir_ / "out" / (name + std::string(suffix))), expected)
                << name << " frame " << k;
        }
    }
}

// A corrupt input fails alone; an existing output is skipped without -y and kept; the summary
// counts each and the status says whether any failed.
TEST_F(BatchTest, FailuresAndExistingOutputsLeaveTheOthersRendered) {
    WriteInputs({"a.wav", "c.wav"});
    std::ofstream(dir_ / "bad.wav") << "RIFF1234WAVEfmt and then no sound at all";
    fs::create_directory(dir_ / "out");
    const Finished corrupt = RenderMp4({"a.wav", "bad.wav", "c.wav"}, {"--jobs", "2"});
    EXPECT_EQ(corrupt.status, 1) << corrupt.err;
    EXPECT_NE(corrupt.err.find("lumora: bad.wav: "), std::string::npos) << corrupt.err;
    EXPECT_NE(corrupt.out.find("3 files: 2 done, 1 failed, 0 skipped"), std::string::npos)
        << corrupt.out;
    EXPECT_TRUE(fs::file_size(dir_ / "out/a.mp4") > 0);
    EXPECT_TRUE(fs::file_size(dir_ / "out/c.mp4") > 0);
    EXPECT_FALSE(fs::exists(dir_ / "out/bad.mp4"));

    std::ofstream(dir_ / "out/a.mp4") << "precious";
    fs::remove(dir_ / "out/c.mp4");
    const Finished existing = RenderMp4({"a.wav", "c.wav"}, {});
    EXPECT_EQ(existing.status, 0) << existing.err;
    EXPECT_NE(existing.err.find("skipped a.wav: output out/a.mp4 already exists"),
              std::string::npos)
        << existing.err;
    EXPECT_NE(existing.out.find("2 files: 1 done, 0 failed, 1 skipped"), std::string::npos)
        << existing.out;
    EXPECT_EQ(ReadFile(dir_ / "out/a.mp4"), "precious");
    EXPECT_TRUE(fs::file_size(dir_ / "out/c.mp4") > 0);

    const Finished forced = RenderMp4({"a.wav", "c.wav"}, {"-y"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(ReadFile(dir_ / "out/a.mp4"), "precious");
}

// Inputs that would write the same file are refused before anything is loaded or drawn.
TEST_F(BatchTest, TwoInputsThatWouldWriteOneFileAreRefused) {
    fs::create_directories(dir_ / "x");
    fs::create_directories(dir_ / "y");
    WriteInputs({"x/song.wav", "y/song.wav", "a.wav"});
    const std::vector<std::vector<std::string>> cases = {
        {"render", "x/song.wav", "y/song.wav", "-o", "{name}.mp4"},
        {"render", "a.wav", "x/song.wav", "-o", "out.mp4"},
        {"render", "a.wav", "x/song.wav", "-f", "null", "--sheet", "sheet.png"},
        {"render", "a.wav", "x/../a.wav", "-o", "{name}.gif"},
    };
    for (const auto& args : cases) {
        const Finished run = Lumora(args);
        EXPECT_EQ(run.status, 2) << args[4];
        EXPECT_NE(run.err.find("would both write"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    std::vector<std::string> files = Outputs();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.wav", "x/song.wav", "y/song.wav"}));
}

// --version names the program's version and the module it loads by default: the build's own.
TEST_F(EndToEndTest, VersionNamesTheModuleItLoads) {
    const Finished run = Lumora({"--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("lumora ", 0), 0U) << run.out;
    EXPECT_NE(run.out.find("\nmodule " + fs::canonical(LUMORA_MODULE).string() +
                           " (Lumora visual plugin by KQ-TX)\n"),
              std::string::npos)
        << run.out;
}

} // namespace
} // namespace lumora::host
