// Every kind of sound file people have, made by ffmpeg from one generated WAV and decoded by the
// host: its length, the frames drawn from it against those drawn from the same audio as WAV, a
// start in the middle against a decode of the whole file, and the files that must fail.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_file.h"
#include "base/host_error.h"
#include "drawn_frames.h"
#include "fixtures.h"
#include "module/module_loader.h"
#include "wav_file.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

constexpr int Rate = 48000;
constexpr int Frames = Rate * 3;
constexpr int DrawnFrames = 30; // half a second at 60 fps

// Three unrelated tones and a slow sweep in each channel, different in each: no shift of a
// window looks like the window itself.
std::vector<float> Song() {
    std::vector<float> samples(static_cast<size_t>(Frames) * 2);
    for (int i = 0; i < Frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double sweep = std::sin(2 * M_PI * (200 + 300 * t) * t);
        samples[static_cast<size_t>(2 * i)] = static_cast<float>(
            0.25 * std::sin(2 * M_PI * 331 * t) + 0.2 * std::sin(2 * M_PI * 1187 * t + 1) +
            0.1 * std::sin(2 * M_PI * 4409 * t) + 0.2 * sweep);
        samples[static_cast<size_t>(2 * i + 1)] = static_cast<float>(
            0.3 * std::sin(2 * M_PI * 97 * t + 2) + 0.2 * std::sin(2 * M_PI * 2621 * t) +
            0.2 * std::sin(2 * M_PI * 613 * t + 0.5) - 0.15 * sweep);
    }
    return samples;
}

// ffmpeg with these arguments in dir; false when it fails.
bool Ffmpeg(const fs::path& dir, const std::string& args) {
    return test::Shell(dir, "ffmpeg -nostdin -v error -y " + args);
}

const char* const Picture = "-f lavfi -i color=size=64x48:rate=10:duration=3 ";

struct Format {
    const char* name;      // the file ffmpeg makes
    std::string ffmpeg;    // its arguments
    const char* reference; // a WAV of the same audio
    int frame;             // the codec's frame in samples: how far the length may be off
    double loss;   // the largest RMS difference of a frame's sample bytes; 0: identical frames
    int ahead = 0; // samples of the song missing at the file's start (or added, < 0)
};

// A frame's sample bytes are the rows of its traces' marks. The song swings them by about 45
// rows RMS, and a frame read a little off in time or from the wrong channel differs from the
// WAV's by as much; lossy codecs at their usual rates stay within a few rows of it.
constexpr double Lossy = 5.0;
// A sample rounded to 16 or 24 bits now and then tips its byte over a rounding edge.
constexpr double Rounded = 0.2;

std::vector<Format> Formats() {
    const std::string song = "-i song.wav ";
    return {
        {"s16.wav", song + "-c:a pcm_s16le", "song.wav", 0, Rounded},
        {"s24.wav", song + "-c:a pcm_s24le", "song.wav", 0, Rounded},
        {"f32.wav", song + "-c:a pcm_f32le", "song.wav", 0, 0},
        {"song.flac", song + "-sample_fmt s16", "ref16.wav", 0, 0},
        {"alac.m4a", song + "-c:a alac -sample_fmt s16p", "ref16.wav", 4096, 0},
        {"song.ogg", song + "-c:a libvorbis -q:a 6", "song.wav", 2048, Lossy},
        {"song.opus", song + "-c:a libopus -b:a 160k", "song.wav", 960, Lossy},
        {"song.mp3", song + "-c:a libmp3lame -b:a 192k", "song.wav", 1152, Lossy},
        {"aac.m4a", song + "-c:a aac -b:a 192k", "song.wav", 1024, Lossy},
        {"vbr.mp3", song + "-c:a libmp3lame -q:a 2", "song.wav", 1152, Lossy},
        // Raw ADTS cannot say that the encoder's first 1024 samples are its priming, nor its
        // length but by decoding it.
        {"adts.aac", song + "-c:a aac -b:a 192k", "song.wav", 2048, Lossy, -1024},
        // ffmpeg's WMA encoder leaves out the song's first frame, and says nothing of it.
        {"song.wma", song + "-c:a wmav2 -b:a 192k", "song.wav", 2048, Lossy, 2048},
        // A video's first audio stream, though a second one is there.
        {"video.mp4",
         Picture + song +
             "-f lavfi -i sine=frequency=1000:duration=3:sample_rate=48000 -map 0:v -map 1:a "
             "-map 2:a -c:v libx264 -preset ultrafast -c:a aac -b:a 192k",
         "song.wav", 1024, Lossy},
        {"video.mkv",
         Picture + song +
             "-map 0:v -map 1:a -c:v libx264 -preset ultrafast -c:a flac "
             "-sample_fmt s16",
         "ref16.wav", 4608, 0},
        {"video.webm",
         Picture + song +
             "-map 0:v -map 1:a -c:v libvpx -deadline realtime -c:a libopus "
             "-b:a 160k",
         "song.wav", 960, Lossy},
        {"mono.flac", song + "-ac 1 -sample_fmt s16", "mono16.wav", 0, 0},
        // Front left and right are the song; the other channels are not.
        {"surround.flac",
         song + "-af 'pan=5.1|FL=c0|FR=c1|FC=0.5*c0+0.5*c1|LFE=0.3*c1|BL=0.6*c1|BR=0.6*c0' "
                "-sample_fmt s16",
         "ref16.wav", 0, 0},
        {"rate8k.flac", song + "-ar 8000 -sample_fmt s16", "ref8k.wav", 0, 0},
        {"rate192k.flac", song + "-ar 192000 -sample_fmt s16", "ref192k.wav", 0, 0},
    };
}

test::Pictures DrawFirstFrames(AudioSource& audio) {
    const PluginModule module(LUMORA_MODULE);
    // 256 wide: every byte of the record has its column.
    return test::DrawFrames(module.Descriptor(), audio, 256, 300, 60, DrawnFrames);
}

// The sample bytes of frame k's record at 60 fps, both channels, read `ahead` samples early.
std::vector<int> FrameBytes(AudioSource& audio, int64_t k, int ahead = 0) {
    return test::FrameBytes(audio, k, 60, ahead);
}

double RmsDifference(const std::vector<int>& a, const std::vector<int>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// Every sample, in windows, as a render reads them; throws where the file is damaged.
void ReadThrough(AudioSource& audio) {
    std::vector<float> upper(4096), lower(4096);
    for (int64_t at = 0; at < audio.Length(); at += 4096) {
        audio.Read(at, upper, lower);
    }
}

class AudioFormatsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::TempFolder>("formats");
        dir_ = folder_->Path();
        test::WriteWavFile(dir_ / "song.wav", Rate, 2, test::WavSamples::F32, Song());
        for (const char* args :
             {"-i song.wav -c:a pcm_s16le ref16.wav", "-i song.wav -ac 1 -c:a pcm_s16le mono16.wav",
              "-i song.wav -ar 8000 -c:a pcm_s16le ref8k.wav",
              "-i song.wav -ar 192000 -c:a pcm_s16le ref192k.wav"}) {
            ASSERT_TRUE(Ffmpeg(dir_, args)) << args;
        }
        for (const Format& f : Formats()) {
            ASSERT_TRUE(Ffmpeg(dir_, f.ffmpeg + " " + f.name)) << f.name;
        }
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static inline std::unique_ptr<test::TempFolder> folder_;
    static inline fs::path dir_;
};

TEST_F(AudioFormatsTest, EveryFormatDecodesToTheFramesOfItsWav) {
    for (const Format& f : Formats()) {
        SCOPED_TRACE(f.name);
        const auto audio = OpenAudioFile(dir_ / f.name);
        const auto wav = OpenAudioFile(dir_ / f.reference);
        ASSERT_EQ(audio->SampleRate(), wav->SampleRate());
        EXPECT_LE(std::abs(audio->Length() - wav->Length()), f.frame)
            << audio->Length() << " samples against " << wav->Length();
        if (f.loss == 0) {
            EXPECT_TRUE(DrawFirstFrames(*audio) == DrawFirstFrames(*wav));
        } else {
            double worst = 0;
            for (int64_t k = f.ahead / 800 + 1; k < DrawnFrames; ++k) { // 800 samples a frame
                worst = std::max(
                    worst, RmsDifference(FrameBytes(*audio, k, f.ahead), FrameBytes(*wav, k)));
            }
            EXPECT_LE(worst, f.loss);
        }
        EXPECT_NO_THROW(ReadThrough(*audio));
    }
}

TEST_F(AudioFormatsTest, MonoFeedsBothTraces) {
    const auto audio = OpenAudioFile(dir_ / "mono.flac");
    std::vector<float> upper(4096), lower(4096);
    audio->Read(1000, upper, lower);
    EXPECT_EQ(upper, lower);
    EXPECT_NE(upper, std::vector<float>(4096, 0.0F));
}

// A start in the middle, reached by decoding forward and by going back to it, holds the samples
// that ffmpeg's decode of the whole file holds there: exactly for lossless codecs; within the
// codec's loss, and far closer than one sample either way, for the others.
TEST_F(AudioFormatsTest, StartLandsOnTheExactSample) {
    constexpr int Window = 2048;
    for (const Format& f : Formats()) {
        if (fs::path(f.name).extension() == ".wav" || std::string(f.name) == "surround.flac") {
            continue;
        }
        SCOPED_TRACE(f.name);
        const std::string decoded = std::string("decoded-") + f.name + ".wav";
        ASSERT_TRUE(
            Ffmpeg(dir_, std::string("-i ") + f.name + " -map 0:a:0 -c:a pcm_f32le " + decoded));
        const auto whole = OpenAudioFile(dir_ / decoded);
        const auto audio = OpenAudioFile(dir_ / f.name);
        const int64_t start = whole->Length() * 5 / 12 + 7;
        std::vector<float> expected(Window + 2), unused(Window + 2);
        whole->Read(start - 1, expected, unused);
        auto difference = [&](const std::vector<float>& got, int shift) {
            double worst = 0;
            for (int i = 0; i < Window; ++i) {
                worst = std::max(worst, static_cast<double>(std::abs(
                                            got[static_cast<size_t>(i)] -
                                            expected[static_cast<size_t>(i + 1 + shift)])));
            }
            return worst;
        };
        std::vector<float> forward(Window), back(Window), lower(Window);
        audio->Read(start, forward, lower);
        audio->Read(whole->Length() * 5 / 6, unused, unused);
        audio->Read(start, back, lower);
        for (const auto* got : {&forward, &back}) {
            const double here = difference(*got, 0);
            const double shifted = std::min(difference(*got, -1), difference(*got, 1));
            if (f.loss == 0) {
                EXPECT_EQ(here, 0);
            } else {
                EXPECT_LT(here * 10, shifted);
            }
        }
    }
}

// Each fails with one line naming the file and what is wrong with it, at opening or where the
// damage lies.
TEST_F(AudioFormatsTest, BadFilesFailWithOneLine) {
    ASSERT_TRUE(Ffmpeg(dir_, std::string(Picture) + "-c:v libx264 -preset ultrafast silent.mp4"));
    std::string damaged = test::ReadFile(dir_ / "song.flac");
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 3000; ++i) {
        damaged[i] = static_cast<char>(i * 37);
    }
    std::ofstream(dir_ / "damaged.flac", std::ios::binary) << damaged;
    const std::string mp3 = test::ReadFile(dir_ / "song.mp3");
    std::ofstream(dir_ / "cut.mp3", std::ios::binary) << mp3.substr(0, mp3.size() / 2);
    std::ofstream(dir_ / "empty.flac", std::ios::binary);
    test::WriteWavFile(dir_ / "nothing.wav", Rate, 2, test::WavSamples::S16, {});
    fs::create_directory(dir_ / "folder.wav");
    struct Case {
        const char* name;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"silent.mp4", "no audio stream in it"}, {"damaged.flac", "damaged at 1."},
        {"cut.mp3", "cut short at 1."},          {"empty.flac", "cannot decode audio"},
        {"nothing.wav", "no samples in it"},     {"folder.wav", "is a directory"},
        {"missing.wav", "audio file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto audio = OpenAudioFile(dir_ / c.name);
            ReadThrough(*audio);
            ADD_FAILURE() << "no error";
        } catch (const HostError& e) {
            const std::string line = e.what();
            EXPECT_NE(line.find(c.name), std::string::npos) << line;
            EXPECT_NE(line.find(c.message), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
}

} // namespace
} // namespace lumora::host
