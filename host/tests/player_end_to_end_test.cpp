// lumora play and lumora devices end to end, with real parts: SDL's disk audio driver and its
// offscreen video driver for exact sync, a private X server driven by xdotool for the window and
// the keys, and a private PulseAudio daemon for capture and a sound server that goes away. The
// servers come from the repository's scripts.
//
// The player writes a record of every frame it shows when LUMORA_PLAY_TRACE names a file
// (player/frame_trace.h): where the frame's samples came from, and a digest of the picture read
// back from the window. Each test replays that record through the module's own entry points and
// asks for the same picture, frame after frame.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "frame/frame_buffer.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "module/module_loader.h"
#include "output/png_io.h"
#include "player/frame_trace.h"
#include "wav_file.h"
#include "x_close_window.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Env = test::EnvChanges;

using test::Command;
using test::Process;
using test::ReadFile;
using test::Words;

bool WaitFor(const std::function<bool()>& ready, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A stereo 8-bit song: its bytes are exactly the sample bytes of the offset mapping.
constexpr auto SongByte = test::PatternByte;

// One line of the record.
struct TraceLine {
    std::vector<std::string> words;
    const std::string& Kind() const { return words.at(0); }
    int64_t Number(const std::string& key) const {
        for (size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i] == key) {
                return std::stoll(words[i + 1]);
            }
        }
        ADD_FAILURE() << "no " << key;
        return 0;
    }
    // A time, written in full.
    double Seconds(const std::string& key) const {
        const auto at = std::find(words.begin(), words.end(), key);
        if (at == words.end() || at + 1 == words.end()) {
            ADD_FAILURE() << "no " << key;
            return 0;
        }
        return std::stod(*(at + 1));
    }
};

std::vector<TraceLine> ReadTrace(const fs::path& path) {
    std::vector<TraceLine> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back({Words(line)});
        }
    }
    return lines;
}

int64_t CountOf(const std::vector<TraceLine>& lines, const std::string& kind) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const TraceLine& l) { return l.Kind() == kind; });
}

// The record's frames replayed through the module: ResetShow, then in order each key's effect
// on the show and each frame's DrawFrame with its samples. Answers how many frames were
// compared; every picture and screenshot must be the module's own.
int64_t Replay(const std::vector<TraceLine>& lines, uint8_t (*byte)(int64_t, int),
               const fs::path& dir) {
    PluginModule module(LUMORA_MODULE);
    const PluginDescriptor& plugin = module.Descriptor();
    plugin.ResetShow();
    int32_t width = 0;
    int32_t height = 0;
    std::vector<LumoraPixel> buffer;
    Trail trail = Trail::Clear;
    int64_t frames = 0;
    const auto picture = [&] {
        std::vector<LumoraPixel> packed;
        for (int32_t y = 0; y < height; ++y) {
            const auto row = buffer.begin() + static_cast<std::ptrdiff_t>(y) * BufferPitch(width);
            packed.insert(packed.end(), row, row + width);
        }
        return packed;
    };
    for (const TraceLine& line : lines) {
        const std::string& kind = line.Kind();
        if (kind == "layout") {
            int32_t w = 0;
            int32_t h = 0;
            std::sscanf(line.words.at(4).c_str(), "%dx%d", &w, &h);
            if (w != width || h != height) {
                width = w;
                height = h;
                buffer.assign(static_cast<size_t>(BufferPitch(width)) * height, 0);
            }
        } else if (kind == "toggle") {
            plugin.ToggleMode();
        } else if (kind == "reset") {
            plugin.ResetShow();
        } else if (kind == "trail") {
            trail = *TrailFromName(line.words.at(1));
        } else if (kind == "frame") {
            HostSampleRecord record{};
            const int64_t first = line.Number("first");
            for (int64_t i = 0; i < RecordSamples; ++i) {
                record.Samples[0][i] = byte(first + i, 0);
                record.Samples[1][i] = byte(first + i, 1);
            }
            ApplyTrail(trail, buffer);
            plugin.DrawFrame(buffer.data(), width, height, BufferPitch(width), &record);
            const uint64_t digest = PictureDigest(picture());
            char text[20];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
            EXPECT_EQ(line.words.back(), text) << "frame " << line.Number("frame");
            ++frames;
        } else if (kind == "shot") {
            const PngImage shot = ReadPng(dir / line.words.at(1));
            EXPECT_EQ(shot.width, width);
            EXPECT_EQ(shot.height, height);
            EXPECT_TRUE(shot.pixels == picture()) << line.words.at(1);
        }
    }
    return frames;
}

// A run of the player. Sanitized, the sanitizers write their reports to a file of the run's own
// (log_path), not to stderr: the player silences stderr around SDL's calls while SDL's threads
// go on, and a report written then would be lost. Said() shows both, so that a run a sanitizer
// ended (an abort too: handle_abort) says why.
class PlayerRun : public Process {
  public:
    PlayerRun(const std::vector<std::string>& args, const Env& env, const fs::path& dir,
              const std::string& name, fs::path reports)
        : Process(args, env, dir, name), reports_(std::move(reports)) {}

    // Its stderr, then what a sanitizer reported.
    std::string Said() const {
        std::string text = Err();
        const fs::path log = reports_.string() + "." + std::to_string(Pid());
        if (fs::exists(log)) {
            text += "\n(" + log.filename().string() + ":)\n" + ReadFile(log);
        }
        return text;
    }

  private:
    fs::path reports_;
};

class PlayerTest : public test::FolderTest {
  protected:
    PlayerTest() : FolderTest("play") {}
    // Sanitized, allocations are traced through libraries built without frame pointers too,
    // so that the leaks of those libraries can be told from ours by name.
    static void SetUpTestSuite() {
        const char* options = getenv("ASAN_OPTIONS");
        const std::string slow = ":fast_unwind_on_malloc=0";
        if (options != nullptr && std::string(options).find(slow) == std::string::npos) {
            setenv("ASAN_OPTIONS", (options + slow).c_str(), 1);
        }
    }
    void TearDown() override {
        if (!x_display_.empty()) {
            Command({LUMORA_SCRIPTS "/x-server.sh", "stop", (dir_ / "x").string()}, {}, dir_);
        }
        if (!pulse_server_.empty()) {
            Command({LUMORA_SCRIPTS "/sound-server.sh", "stop", (dir_ / "pulse").string()}, {},
                    dir_);
        }
    }

    // A private X server; answers its display.
    std::string StartX(const std::string& size) {
        const std::string out = Command(
            {LUMORA_SCRIPTS "/x-server.sh", "start", (dir_ / "x").string(), size}, {}, dir_);
        x_display_ = out.substr(0, out.find('\n'));
        return x_display_;
    }

    // A private PulseAudio daemon with a null sink; answers PULSE_SERVER's value.
    std::string StartSoundServer() {
        const std::string out = Command(
            {LUMORA_SCRIPTS "/sound-server.sh", "start", (dir_ / "pulse").string()}, {}, dir_);
        const std::string prefix = "PULSE_SERVER=";
        if (out.rfind(prefix, 0) != 0) {
            ADD_FAILURE() << "no sound server: " << out;
            return "";
        }
        pulse_server_ = out.substr(prefix.size(), out.find('\n') - prefix.size());
        return pulse_server_;
    }

    void KillSoundServer() {
        Command({LUMORA_SCRIPTS "/sound-server.sh", "kill", (dir_ / "pulse").string()}, {}, dir_);
    }

    // The player with sound to a file and an invisible window unless env says otherwise.
    std::unique_ptr<PlayerRun> Play(const std::vector<std::string>& args, Env env,
                                    const std::string& name = "play") {
        // Offscreen, frames go through SDL's software renderer, named here (the window tests
        // take the player's own choice, the window's pixels): both ways of showing a frame are
        // read back and compared.
        Env all = {{"SDL_AUDIODRIVER", "disk"},
                   {"SDL_DISKAUDIOFILE", (dir_ / "heard.raw").string()},
                   {"SDL_DISKAUDIOFILEIN", (dir_ / "captured.raw").string()},
                   {"SDL_VIDEODRIVER", "offscreen"},
                   {"SDL_RENDER_DRIVER", "software"},
                   {"LUMORA_PLAY_TRACE", (dir_ / (name + ".trace")).string()}};
        const fs::path reports = dir_ / (name + ".sanitizer");
        for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* options = getenv(sanitizer); options != nullptr) {
                all[sanitizer] = std::string(options) + ":log_path=" + reports.string();
            }
        }
        for (const auto& [key, value] : env) {
            all[key] = value;
        }
        std::vector<std::string> words{LUMORA_PROGRAM, "play"};
        words.insert(words.end(), args.begin(), args.end());
        return std::make_unique<PlayerRun>(words, all, dir_, name, reports);
    }

    std::vector<TraceLine> Trace(const std::string& name = "play") const {
        return ReadTrace(dir_ / (name + ".trace"));
    }

    // Waits until the record holds `count` lines of a kind. The bound is generous: a sanitized
    // player on a loaded machine can take half a minute to show its first frames.
    bool WaitForTrace(const std::string& kind, int64_t count, const std::string& name = "play") {
        return WaitFor([&] { return CountOf(Trace(name), kind) >= count; }, 90);
    }

    std::string x_display_;
    std::string pulse_server_;
};

constexpr int SongRate = 8000;

// Every frame's position worked out again, exactly, from the record's callbacks: the ones
// recorded when the frame took its samples, by the latency model of sound/audio_clock.h. In
// playback the sample heard at time t after callback n is first(n-1) + rate * (t - t_n); in
// capture the window ends at first(n) + rate * (t - t_n); never past what was moved, never back.
void CheckPositionsFromTheCallbacks(const std::vector<TraceLine>& trace) {
    struct Callback {
        double at;
        int64_t first;
        int64_t count;
    };
    std::vector<Callback> callbacks;
    double rate = 0;
    bool capture = false;
    int64_t last = 0;
    int64_t frames = 0;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "start") {
            rate = static_cast<double>(line.Number("rate"));
            capture = line.Number("capture") == 1;
        } else if (line.Kind() == "audio") {
            const Callback c{line.Seconds("at"), line.Number("first"), line.Number("count")};
            EXPECT_EQ(line.Number("audio"), static_cast<int64_t>(callbacks.size()) + 1);
            // One block after another, in time.
            EXPECT_EQ(c.first,
                      callbacks.empty() ? 0 : callbacks.back().first + callbacks.back().count);
            EXPECT_GE(c.at, callbacks.empty() ? 0 : callbacks.back().at);
            EXPECT_GT(c.count, 0);
            callbacks.push_back(c);
        } else if (line.Kind() == "frame") {
            const int64_t n = line.Number("blocks");
            ASSERT_LE(n, static_cast<int64_t>(callbacks.size()))
                << "frame " << line.Number("frame");
            int64_t x = last;
            int64_t moved = 0;
            if (n > 0) {
                const Callback& newest = callbacks[static_cast<size_t>(n - 1)];
                moved = newest.first + newest.count;
                const bool running = n >= (capture ? 1 : 2);
                const int64_t anchor =
                    capture || n < 2 ? newest.first : callbacks[static_cast<size_t>(n - 2)].first;
                const double ahead =
                    running ? std::max(0.0, rate * (line.Seconds("at") - newest.at)) : 0.0;
                const auto model =
                    static_cast<int64_t>(std::floor(static_cast<double>(anchor) + ahead));
                x = std::max(last, std::min(model, moved));
            }
            EXPECT_EQ(line.Number("moved"), moved) << "frame " << line.Number("frame");
            EXPECT_EQ(line.Number("position"), x) << "frame " << line.Number("frame");
            last = x;
            ++frames;
        }
    }
    EXPECT_GT(frames, 0);
    EXPECT_GE(callbacks.size(), 2U);
}

// The samples of a frame are the ones the latency model says are heard, and its picture, read
// back from the window, is exactly what the module draws from them.
void CheckPlaybackFrames(const std::vector<TraceLine>& trace, int64_t start, int64_t offset) {
    int64_t block = 0;
    int64_t last = -1;
    int64_t frames = 0;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "start") {
            block = line.Number("block");
            EXPECT_EQ(line.words.back(), "software"); // SDL's renderer, as the test names it
            EXPECT_EQ(line.Number("rate"), SongRate);
            EXPECT_EQ(line.Number("first"), start);
        }
        if (line.Kind() != "frame") {
            continue;
        }
        const int64_t x = line.Number("position");
        const int64_t moved = line.Number("moved");
        EXPECT_EQ(line.Number("frame"), ++frames);
        EXPECT_EQ(line.Number("heard"), start + x);
        EXPECT_EQ(line.Number("first"), start + x + offset);
        EXPECT_LE(x, moved);
        if (moved >= 2 * block) {
            EXPECT_GE(x, moved - 2 * block) << "frame " << frames;
        }
        EXPECT_GE(x, last);
        last = x;
    }
    EXPECT_GT(frames, 20);
    CheckPositionsFromTheCallbacks(trace);
}

// What the disk driver wrote is what was heard: after the silence it writes while the device
// is still paused, the song from `start` on, in order, round a loop of `loop` samples if given.
void CheckHeard(const fs::path& raw, int64_t start, int64_t count, int64_t loop = 0) {
    const std::string bytes = ReadFile(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    size_t lead = 0; // the song's first channel is never silent
    while (lead < samples.size() && samples[lead] == 0.0F) {
        lead += 2;
    }
    ASSERT_GE(samples.size(), lead + static_cast<size_t>(2 * count));
    int64_t differ = 0;
    for (int64_t i = 0; i < count; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const int64_t song = start + (loop > 0 ? i % loop : i);
            const float want = static_cast<float>(SongByte(song, ch) - 128) / 128.0F;
            differ += samples[lead + static_cast<size_t>(2 * i + ch)] != want;
        }
    }
    EXPECT_EQ(differ, 0);
}

uint8_t SongOrSilence(int64_t i, int ch) {
    return i >= 0 && i < 3 * SongRate ? SongByte(i, ch) : 128;
}

uint8_t LongSongOrSilence(int64_t i, int ch) {
    return i >= 0 && i < 20 * SongRate ? SongByte(i, ch) : 128;
}

TEST_F(PlayerTest, FramesShowTheSamplesBeingHeard) {
    test::WriteByteWav(dir_ / "song.wav", SongRate, 3 * SongRate);
    auto play = Play({"song.wav", "--size", "96x280", "--duration", "1.5"}, {});
    ASSERT_EQ(play->Wait(30), 0) << play->Said(); // quits by itself at the end
    EXPECT_NE(play->Out().find("frames shown"), std::string::npos);
    const auto trace = Trace();
    CheckPlaybackFrames(trace, 0, 0);
    EXPECT_EQ(Replay(trace, SongOrSilence, dir_), CountOf(trace, "frame"));
    CheckHeard(dir_ / "heard.raw", 0, SongRate * 3 / 2);
    // The position follows the sound's clock: the frames' samples advance at the sample rate.
    const TraceLine* first = nullptr;
    const TraceLine* last = nullptr;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "frame" && line.Number("position") > 0) {
            (first == nullptr ? first : last) = &line;
        }
    }
    ASSERT_NE(last, nullptr);
    const double seconds = std::stod(last->words.at(3)) - std::stod(first->words.at(3));
    const double rate =
        static_cast<double>(last->Number("position") - first->Number("position")) / seconds;
    EXPECT_GT(rate, 0.6 * SongRate);
    EXPECT_LT(rate, 1.1 * SongRate);
}

// What the disk driver writes, read from a FIFO as it arrives: each read's bytes and the time it
// returned, on the steady clock that the player's record uses too.
class DiskDriverFifo {
  public:
    explicit DiskDriverFifo(const fs::path& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        // Opened before the player opens it: a writer's open waits for a reader.
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << path;
        reader_ = std::thread([this] { Read(); });
    }
    ~DiskDriverFifo() { Stop(); }
    DiskDriverFifo(const DiskDriverFifo&) = delete;
    DiskDriverFifo& operator=(const DiskDriverFifo&) = delete;

    // Once the player has ended: reads what is left.
    void Stop() {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    const std::string& Bytes() const { return bytes_; }

    // When the byte at `offset` arrived, or -1 if it never did.
    double ArrivalOf(size_t offset) const {
        const auto read = std::upper_bound(
            ends_.begin(), ends_.end(), offset,
            [](size_t at, const std::pair<size_t, double>& r) { return at < r.first; });
        return read == ends_.end() ? -1 : read->second;
    }

  private:
    void Read() {
        std::vector<char> buffer(1 << 16);
        while (fd_ >= 0) {
            pollfd ready{fd_, POLLIN, 0};
            poll(&ready, 1, 50);
            const ssize_t n = read(fd_, buffer.data(), buffer.size());
            const double now =
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
            if (n > 0) {
                bytes_.append(buffer.data(), static_cast<size_t>(n));
                ends_.emplace_back(bytes_.size(), now);
            } else if (stop_) {
                return; // the writer is gone and all it wrote was read
            } else if (n == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no writer yet
            }
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::string bytes_;
    std::vector<std::pair<size_t, double>> ends_; // bytes read so far, and when
    std::thread reader_;
};

// The callbacks' times in the record, against a clock outside the player: when each block
// reached the disk driver's file, a FIFO that the test reads. The driver writes a block as soon
// as the callback that filled it returns, so a callback's time is never after its block's
// arrival, and lies just before it. At 48 kHz a block is 1,024 samples, 8 KiB, which the driver's
// stdio writes straight through (smaller blocks would wait in its 4 KiB buffer).
TEST_F(PlayerTest, CallbackTimesAreWhenTheirBlocksLeave) {
    constexpr int Rate = 48000;
    constexpr int64_t End = Rate * 4 / 5; // --duration 0.8, then silence
    test::WriteByteWav(dir_ / "song.wav", Rate, Rate);
    DiskDriverFifo fifo(dir_ / "heard.fifo");
    auto play = Play({"song.wav", "--size", "96x280", "--duration", "0.8"},
                     {{"SDL_DISKAUDIOFILE", (dir_ / "heard.fifo").string()}});
    ASSERT_EQ(play->Wait(30), 0) << play->Said();
    fifo.Stop();
    const auto trace = Trace();
    CheckPositionsFromTheCallbacks(trace);

    int64_t block = 0;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "start") {
            block = line.Number("block");
        }
    }
    ASSERT_EQ(block * 2 * sizeof(float) % 4096, 0U) << "block " << block;
    const size_t block_bytes = static_cast<size_t>(block) * 2 * sizeof(float);
    // The silence written while the device was still paused, then the song from its start.
    const std::string& bytes = fifo.Bytes();
    const auto sample = [&](size_t at) {
        float value = 0;
        std::memcpy(&value, bytes.data() + at * sizeof(float), sizeof value);
        return value;
    };
    size_t lead = 0;
    while (lead < bytes.size() / sizeof(float) && sample(lead) == 0.0F) {
        lead += 2;
    }
    ASSERT_EQ(lead * sizeof(float) % block_bytes, 0U) << "the song starts inside a block";

    std::vector<double> leads; // arrival minus the callback's time, per callback
    for (const TraceLine& line : trace) {
        if (line.Kind() != "audio") {
            continue;
        }
        const int64_t n = line.Number("audio");
        const size_t offset = lead * sizeof(float) + static_cast<size_t>(n - 1) * block_bytes;
        const double arrived = fifo.ArrivalOf(offset);
        ASSERT_GE(arrived, 0) << "callback " << n << "'s block never arrived";
        // The block is the one the callback moved: the song's samples from `first` on.
        const int64_t first = line.Number("first");
        const float want = static_cast<float>(SongByte(first, 0) - 128) / 128.0F;
        ASSERT_EQ(sample(offset / sizeof(float)), first < End ? want : 0.0F) << "callback " << n;
        leads.push_back(arrived - line.Seconds("at"));
    }
    ASSERT_GE(leads.size(), 20U);
    const double earliest = *std::min_element(leads.begin(), leads.end());
    std::nth_element(leads.begin(), leads.begin() + static_cast<std::ptrdiff_t>(leads.size() / 2),
                     leads.end());
    const double median = leads[leads.size() / 2];
    const double block_ms = 1000.0 * static_cast<double>(block) / Rate;
    // Never stamped after its block left; just before it, well within half a block, as a rule.
    EXPECT_GE(earliest, 0.0) << "a callback's time is " << -earliest * 1000
                             << " ms after its block arrived (a block is " << block_ms << " ms)";
    EXPECT_LT(median * 1000, block_ms / 2)
        << "callbacks stamped " << median * 1000 << " ms before their blocks arrive, as a rule";
}

TEST_F(PlayerTest, StartAndAvOffsetMoveTheWindowAndLoopStartsAgain) {
    test::WriteByteWav(dir_ / "song.wav", SongRate, 3 * SongRate);
    auto play = Play({"song.wav", "--size", "96x280", "--start", "1", "--duration", "0.5",
                      "--av-offset", "250", "--loop"},
                     {});
    // Round the half second and back to its start, looping, until Ctrl-C.
    ASSERT_TRUE(WaitFor(
        [&] {
            int64_t last = 0;
            for (const TraceLine& line : Trace()) {
                if (line.Kind() == "frame") {
                    if (line.Number("heard") < last) {
                        return true;
                    }
                    last = line.Number("heard");
                }
            }
            return !play->Running();
        },
        20));
    ASSERT_TRUE(WaitForTrace("frame", CountOf(Trace(), "frame") + 20));
    play->Signal(SIGINT);
    EXPECT_EQ(play->Wait(10), 130) << play->Said();
    EXPECT_NE(play->Err().find("lumora: interrupted\n"), std::string::npos) << play->Said();
    const auto trace = Trace();
    CheckPositionsFromTheCallbacks(trace);
    EXPECT_EQ(Replay(trace, SongOrSilence, dir_), CountOf(trace, "frame"));
    int64_t wraps = 0;
    int64_t last = 0;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "frame") {
            const int64_t heard = line.Number("heard");
            EXPECT_EQ(line.Number("first"), heard + SongRate / 4);
            EXPECT_GE(heard, SongRate);
            EXPECT_LE(heard, SongRate * 3 / 2);
            wraps += heard < last;
            last = heard;
        }
    }
    EXPECT_GE(wraps, 1);
    // Heard: the half second from 1 s on, then the same again.
    CheckHeard(dir_ / "heard.raw", SongRate, SongRate / 2);
}

// Loops shorter than the device's block (256 samples at 8 kHz), down to one sample: every
// frame shows the sample that its position carried, round the loop, and the sound is the loop
// over and over.
TEST_F(PlayerTest, LoopsShorterThanABlockKeepTheirPlace) {
    test::WriteByteWav(dir_ / "song.wav", SongRate, 3 * SongRate);
    for (const char* duration : {"0.000125", "0.005"}) { // 1 and 40 samples
        SCOPED_TRACE(duration);
        const int64_t loop = std::llround(std::stod(duration) * SongRate);
        const std::string name = "loop-" + std::to_string(loop);
        const fs::path raw = dir_ / (name + ".raw");
        auto play =
            Play({"song.wav", "--size", "96x280", "--start", "1", "--duration", duration, "--loop"},
                 {{"SDL_DISKAUDIOFILE", raw.string()}}, name);
        ASSERT_TRUE(WaitForTrace("frame", 40, name)) << play->Said();
        play->Signal(SIGINT);
        EXPECT_EQ(play->Wait(10), 130) << play->Said();
        const auto trace = Trace(name);
        CheckPositionsFromTheCallbacks(trace);
        int64_t far = 0;
        for (const TraceLine& line : trace) {
            if (line.Kind() == "frame") {
                const int64_t x = line.Number("position");
                EXPECT_EQ(line.Number("heard"), SongRate + x % loop)
                    << "frame " << line.Number("frame");
                EXPECT_EQ(line.Number("first"), line.Number("heard"));
                far = std::max(far, x);
            }
        }
        EXPECT_GT(far, 4 * 256); // well past the first blocks
        EXPECT_EQ(Replay(trace, SongOrSilence, dir_), CountOf(trace, "frame"));
        CheckHeard(raw, SongRate, far, loop);
    }
}

// Captured floats that map exactly to the song's bytes.
void WriteCapture(const fs::path& path, int64_t frames) {
    const std::vector<float> samples = test::ByteSamples(frames, SongByte);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(float)));
}

uint8_t CapturedOrSilence(int64_t i, int ch) {
    return i >= 0 && i < 48000 * 3 ? SongByte(i, ch) : 128;
}

TEST_F(PlayerTest, CaptureDrawsWhatWasRecorded) {
    WriteCapture(dir_ / "captured.raw", 48000 * 3);
    auto play = Play({"--capture", "mic", "--size", "96x280", "--duration", "1"}, {});
    ASSERT_EQ(play->Wait(30), 0) << play->Said();
    const auto trace = Trace();
    int64_t block = 0;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "start") {
            EXPECT_EQ(line.Number("rate"), 48000);
            EXPECT_EQ(line.Number("capture"), 1);
            block = line.Number("block");
        } else if (line.Kind() == "frame" && line.Number("moved") > 0) {
            // The window ends at the position, at most one block behind the newest sample.
            const int64_t x = line.Number("position");
            EXPECT_EQ(line.Number("first"), x - RecordSamples);
            EXPECT_LE(x, line.Number("moved"));
            EXPECT_GE(x, line.Number("moved") - block);
        }
    }
    CheckPositionsFromTheCallbacks(trace);
    EXPECT_EQ(Replay(trace, CapturedOrSilence, dir_), CountOf(trace, "frame"));
}

TEST_F(PlayerTest, KeysDriveTheShowTheSoundAndTheWindow) {
    const std::string display = StartX("1280x720");
    ASSERT_FALSE(display.empty());
    test::WriteByteWav(dir_ / "song.wav", SongRate, 20 * SongRate);
    const Env x{{"DISPLAY", display}, {"SDL_VIDEODRIVER", ""}, {"SDL_RENDER_DRIVER", ""}};
    auto play = Play({"song.wav", "--size", "96x280", "--loop"}, x);
    ASSERT_TRUE(WaitForTrace("frame", 10)) << play->Said();
    const std::string window =
        Command({"xdotool", "search", "--name", "Lumora visual plugin"}, x, dir_);
    ASSERT_FALSE(window.empty());
    const std::string id = window.substr(0, window.find('\n'));
    EXPECT_NE(Command({"xdotool", "getwindowname", id}, x, dir_).find("- song.wav"),
              std::string::npos);
    Command({"xdotool", "windowfocus", "--sync", id}, x, dir_);
    // Each step waits for its line in the record, and a few frames after it.
    const auto step = [&](const std::vector<std::string>& xdotool, const std::string& kind,
                          int64_t count) {
        Command(xdotool, x, dir_);
        ASSERT_TRUE(WaitForTrace(kind, count)) << kind;
        ASSERT_TRUE(WaitForTrace("frame", CountOf(Trace(), "frame") + 5)) << kind;
    };
    step({"xdotool", "key", "t"}, "toggle", 1);
    step({"xdotool", "key", "Tab"}, "toggle", 2);
    step({"xdotool", "key", "r"}, "reset", 1);
    step({"xdotool", "key", "2"}, "trail", 1);
    step({"xdotool", "key", "Right"}, "seek", 1);
    step({"xdotool", "windowsize", id, "500", "300"}, "layout", 2);
    // The X window itself covers the screen in fullscreen, and gets its size back after.
    const auto geometry = [&] {
        const std::string text = Command({"xdotool", "getwindowgeometry", id}, x, dir_);
        const size_t at = text.find("Geometry: ");
        return at == std::string::npos ? text : text.substr(at + 10, text.find('\n', at) - at - 10);
    };
    step({"xdotool", "key", "f"}, "fullscreen", 1);
    EXPECT_EQ(geometry(), "1280x720");
    step({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}, "fullscreen", 2);
    EXPECT_EQ(geometry(), "500x300");
    step({"xdotool", "key", "3"}, "trail", 2);
    Command({"xdotool", "key", "p"}, x, dir_);
    ASSERT_TRUE(WaitForTrace("pause", 1));
    Command({"xdotool", "key", "s"}, x, dir_);
    ASSERT_TRUE(WaitForTrace("shot", 1));
    EXPECT_NE(play->Out().find("screenshot lumora-0001.png"), std::string::npos);
    Command({"import", "-window", id, "PNG24:" + (dir_ / "x-paused.png").string()}, x, dir_);
    Command({"xdotool", "key", "i", "question"}, x, dir_);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Command({"import", "-window", id, "PNG24:" + (dir_ / "x-help.png").string()}, x, dir_);
    step({"xdotool", "key", "space"}, "resume", 1);
    step({"xdotool", "key", "Left"}, "seek", 2);
    Command({"xdotool", "key", "q"}, x, dir_);
    ASSERT_EQ(play->Wait(10), 0) << play->Said();

    const auto trace = Trace();
    EXPECT_EQ(trace.at(1).words.back(), "surface"); // no GPU: straight into the window's pixels
    CheckPositionsFromTheCallbacks(trace);          // through seeks and a pause
    EXPECT_EQ(Replay(trace, LongSongOrSilence, dir_), CountOf(trace, "frame"));

    // The layouts: the picture enlarged by whole steps, letterboxed, and the whole screen in
    // fullscreen.
    std::vector<std::string> layouts;
    PictureLayout last;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "layout") {
            layouts.push_back(line.words.at(2) + " " + line.words.at(6) + " " + line.words.at(8));
            std::sscanf(line.words.at(2).c_str(), "%dx%d", &last.output.width, &last.output.height);
            last.scale = static_cast<int32_t>(line.Number("scale"));
            std::sscanf(line.words.at(8).c_str(), "%d,%d", &last.x, &last.y);
        }
    }
    std::string events;
    for (const TraceLine& line : trace) {
        if (line.Kind() != "frame") {
            for (const std::string& w : line.words) {
                events += w + " ";
            }
            events += "\n";
        }
    }
    ASSERT_GE(layouts.size(), 4U) << events;
    EXPECT_EQ(layouts[1], "500x300 1 202,10");
    EXPECT_EQ(layouts[2], "1280x720 2 544,80");
    EXPECT_EQ(layouts.back(), "500x300 1 202,10");

    // A seek moves what is heard by 5 s.
    int64_t before = -1;
    bool moved = false;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "seek" && line.words.at(1) == "5") {
            before = 0;
        } else if (line.Kind() == "frame" && before == 0) {
            before = line.Number("heard");
        } else if (line.Kind() == "frame" && before > 0) {
            moved = moved || line.Number("heard") >= before + 4 * SongRate;
        }
    }
    EXPECT_TRUE(moved);

    // The window showed the screenshot's picture, enlarged and letterboxed, while paused; then
    // the overlays in the black bars beside it.
    const PngImage shot = ReadPng(dir_ / "lumora-0001.png");
    const PngImage paused = ReadPng(dir_ / "x-paused.png");
    ASSERT_EQ(paused.width, 500);
    int64_t differ = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            differ +=
                paused.pixels[static_cast<size_t>((last.y + y) * paused.width + last.x + x)] !=
                shot.pixels[static_cast<size_t>(y * shot.width + x)];
        }
    }
    EXPECT_EQ(differ, 0);
    const PngImage help = ReadPng(dir_ / "x-help.png");
    int64_t ink = 0;
    int64_t bars = 0;
    for (int32_t y = 0; y < help.height; ++y) {
        for (int32_t x = 0; x < last.x; ++x) {
            ink += help.pixels[static_cast<size_t>(y * help.width + x)] == 0xFFFFFFU;
            bars += paused.pixels[static_cast<size_t>(y * paused.width + x)] != 0;
        }
    }
    EXPECT_EQ(bars, 0);
    EXPECT_GT(ink, 500);

    // Closing the window quits too.
    auto again = Play({"song.wav", "--size", "96x280"}, x, "again");
    ASSERT_TRUE(WaitForTrace("frame", 5, "again")) << again->Said();
    const std::string second =
        Command({"xdotool", "search", "--name", "Lumora visual plugin"}, x, dir_);
    ASSERT_TRUE(CloseWindow(display, std::stoul(second.substr(0, second.find('\n')))));
    EXPECT_EQ(again->Wait(10), 0) << again->Said();
}

TEST_F(PlayerTest, PictureFollowsTheWindowSize) {
    const std::string display = StartX("800x600");
    ASSERT_FALSE(display.empty());
    test::WriteByteWav(dir_ / "song.wav", SongRate, 20 * SongRate);
    const Env x{{"DISPLAY", display}, {"SDL_VIDEODRIVER", ""}, {"SDL_RENDER_DRIVER", ""}};
    auto play = Play({"song.wav"}, x);
    ASSERT_TRUE(WaitForTrace("frame", 5)) << play->Said();
    const std::string window =
        Command({"xdotool", "search", "--name", "Lumora visual plugin"}, x, dir_);
    const std::string id = window.substr(0, window.find('\n'));
    Command({"xdotool", "windowsize", id, "300", "290"}, x, dir_);
    ASSERT_TRUE(WaitForTrace("layout", 2));
    ASSERT_TRUE(WaitForTrace("frame", CountOf(Trace(), "frame") + 5));
    Command({"xdotool", "key", "--window", id, "Escape"}, x, dir_);
    ASSERT_EQ(play->Wait(10), 0) << play->Said();
    const auto trace = Trace();
    std::vector<std::string> layouts;
    for (const TraceLine& line : trace) {
        if (line.Kind() == "layout") {
            EXPECT_EQ(line.words.at(2), line.words.at(4)); // picture == output
            layouts.push_back(line.words.at(2));
        }
    }
    ASSERT_EQ(layouts.size(), 2U);
    EXPECT_EQ(layouts[0], "800x540"); // 960x540 cut to the screen's width
    EXPECT_EQ(layouts[1], "300x290");
    EXPECT_EQ(Replay(trace, LongSongOrSilence, dir_), CountOf(trace, "frame"));
}

// A tone, played into one of the sound server's outputs by paplay.
void WriteTone(const fs::path& path, double seconds, double frequency, float amplitude) {
    constexpr int Rate = 44100;
    const auto frames = static_cast<int64_t>(seconds * Rate);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * i / Rate));
        samples[static_cast<size_t>(2 * i)] = v;
        samples[static_cast<size_t>(2 * i + 1)] = -v;
    }
    test::WriteWavFile(path, Rate, 2, test::WavSamples::S16, samples);
}

// The sound server (scripts/sound-server.sh) plays a soft tone into its default output,
// Speakers, and a loud one at another pitch into what its default input, Microphone, hears: the
// frames' peaks tell which one was captured, as does the name.
TEST_F(PlayerTest, CaptureTakesTheDefaultOutputsMonitor) {
    const std::string server = StartSoundServer();
    ASSERT_FALSE(server.empty());
    WriteTone(dir_ / "tone.wav", 20, 440, 0.3F);
    WriteTone(dir_ / "mic.wav", 20, 1000, 0.9F);
    const Env pulse{{"PULSE_SERVER", server}, {"SDL_AUDIODRIVER", ""}};
    Process speakers({"paplay", "tone.wav"}, pulse, dir_, "paplay");
    Process microphone({"paplay", "--device=lumora_mic_feed", "mic.wav"}, pulse, dir_, "mic");

    const std::string devices = Command({LUMORA_PROGRAM, "devices"}, pulse, dir_);
    EXPECT_NE(devices.find("* Monitor of Speakers    [default output's monitor"), std::string::npos)
        << devices;
    EXPECT_NE(devices.find("* Microphone    [default input"), std::string::npos) << devices;

    struct Case {
        std::vector<std::string> args;
        std::string device;
        int low, high; // the frames' peaks: the soft tone's or the loud one's
    };
    const Case cases[] = {
        {{"--capture"}, "Monitor of Speakers", 25, 50},
        {{"--capture", "mic"}, "Microphone", 95, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--size", "96x280", "--duration", "1.5"});
        const std::string name = c.args.size() == 1 ? "monitor" : "mic";
        auto play = Play(args, pulse, name);
        ASSERT_EQ(play->Wait(30), 0) << play->Said();
        EXPECT_NE(play->Out().find("capturing " + c.device + "\n"), std::string::npos)
            << play->Out();
        const auto trace = Trace(name);
        CheckPositionsFromTheCallbacks(trace);
        int64_t heard = 0;
        int64_t other = 0;
        for (const TraceLine& line : trace) {
            if (line.Kind() == "frame" && line.Number("peak") > 5) {
                const int64_t peak = line.Number("peak");
                (peak >= c.low && peak <= c.high ? heard : other) += 1;
            }
        }
        EXPECT_GE(heard, 30);
        EXPECT_LE(other, 2); // a frame across the start of the sound
    }
}

TEST_F(PlayerTest, SoundServerGoneMidPlayEndsWithOneLine) {
    test::WriteByteWav(dir_ / "song.wav", SongRate, 20 * SongRate);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"song.wav", "--loop"}, std::vector<std::string>{"--capture"}}) {
        SCOPED_TRACE(args[0]);
        const std::string server = StartSoundServer();
        ASSERT_FALSE(server.empty());
        const std::string name = args[0] == "--capture" ? "capture" : "song";
        auto play = Play(args, {{"PULSE_SERVER", server}, {"SDL_AUDIODRIVER", ""}}, name);
        ASSERT_TRUE(WaitForTrace("frame", 30, name)) << play->Said();
        KillSoundServer();
        EXPECT_EQ(play->Wait(10), 1) << play->Said(); // -1 would be a hang
        const std::string err = play->Err();
        EXPECT_NE(err.find("went away (the sound server stopped?)"), std::string::npos)
            << play->Said();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << play->Said();
    }
}

// Bad input: one line, a non-zero status, no window and no file left behind.
TEST_F(PlayerTest, BadInputFailsWithOneLine) {
    const std::string display = StartX("640x480");
    test::WriteByteWav(dir_ / "song.wav", SongRate, SongRate);
    std::ofstream(dir_ / "bad.wav") << "RIFF this is not a sound file";
    struct Case {
        std::vector<std::string> args;
        Env env;
        int status;
        std::string message;
    };
    const Env x{{"DISPLAY", display}, {"SDL_VIDEODRIVER", ""}};
    const std::string nowhere = "unix:" + (dir_ / "nowhere").string();
    const Env no_server{{"DISPLAY", display}, {"SDL_VIDEODRIVER", ""}, {"PULSE_SERVER", nowhere}};
    const Env no_sound{{"DISPLAY", display},
                       {"SDL_VIDEODRIVER", ""},
                       {"SDL_AUDIODRIVER", "pulseaudio"},
                       {"PULSE_SERVER", nowhere}};
    const Env no_display{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
    const std::vector<Case> cases = {
        {{"missing.wav"}, x, 1, "audio file not found: missing.wav"},
        {{"bad.wav"}, x, 1, "cannot decode audio bad.wav"},
        {{"song.wav", "--start", "2"}, x, 1, "past the end of the audio"},
        {{"song.wav", "--duration", "0.00001", "--loop"}, x, 1, "nothing to play"},
        {{"song.wav"}, no_sound, 1, "no audio"},
        {{"--capture"}, no_server, 1, "cannot find the default output's monitor"},
        {{"--capture", "No Such Device"}, x, 1, "no capture device 'No Such Device'"},
        {{"song.wav"}, no_display, 1, "no display"},
        {{"song.wav", "--plugin", "nowhere.so"}, x, 1, "plug-in not found"},
        {{"song.wav", "--capture"}, x, 2, "not both"},
        {{"--capture", "--loop"}, x, 2, "--loop needs a SONG"},
        {{"song.wav", "--size", "0x10"}, x, 2, "--size 0x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto play = Play(c.args, c.env, "bad");
        EXPECT_EQ(play->Wait(20), c.status) << play->Said();
        const std::string err = play->Err();
        EXPECT_EQ(err.rfind("lumora: ", 0), 0U) << play->Said();
        EXPECT_NE(err.find(c.message), std::string::npos) << play->Said();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << play->Said();
        EXPECT_EQ(Command({"xdotool", "search", "--name", "Lumora"}, x, dir_), "");
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find("lumora-"), std::string::npos);
    }
}

} // namespace
} // namespace lumora::host
