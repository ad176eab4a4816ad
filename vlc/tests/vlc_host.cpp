// The tests' VLC: libvlc in this process, with no interface and no window. The sound goes to
// libvlc's audio callbacks (amem), which say when VLC plays each block; the pictures come back
// through libvlc's video callbacks (vmem) as RV32, each with the moment VLC shows it. The module
// is found where VLC_PLUGIN_PATH points (the build tree), and chosen as a user does, with
// --audio-visual=lumora. LUMORA_VLC_LOG=1 prints VLC's log on stderr.
//
//   lumora_vlc_host SCENARIO --lumora LUMORA.so --dir DIR [--not-a-module FILE]
//
// Each scenario generates its songs into DIR, plays them, and checks every picture against the
// Lumora module (LUMORA.so) driven by the host's own frame driver: frame k from the 512 samples
// per trace that lumora render gives frame k. It prints one line per fault and exits 1 on any.
#include <sys/resource.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame_buffer.h"
#include "frame/frame_driver.h"
#include "frame/frame_marks.h"
#include "frame/frame_step.h"
#include "frame/sample_mapping.h"
#include "frame/value_names.h"
#include "module/module_loader.h"
#include "vlc_settings.h"
#include "wav_file.h"

namespace lumora::vlc::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int failures = 0;

struct Options {
    fs::path lumora; // the Lumora module the expected frames are drawn with
    fs::path dir;    // where the songs are written
    int width = 640;
    int height = 480;
    int fps = 30;
    fs::path not_a_module;           // a file that loads but is no Lumora module
    bool digest = true;              // each picture's digest taken (the benchmark only counts them)
    std::string visual = ModuleName; // the benchmark's visualisation: lumora, scope or none
};

// FNV-1a over the pixels' colours (the top byte is not the module's).
uint64_t Digest(const uint32_t* pixels, size_t count) {
    uint64_t hash = 14695981039346656037ULL;
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ (pixels[i] & 0x00FFFFFFU)) * 1099511628211ULL;
    }
    return hash;
}
uint64_t Digest(const std::vector<uint32_t>& pixels) {
    return Digest(pixels.data(), pixels.size());
}

template <typename... Args> void Fail(const char* format, Args... args) {
    std::fprintf(stderr, "vlc_host: ");
    std::fprintf(stderr, format, args...);
    std::fprintf(stderr, "\n");
    failures += 1;
}

// A picture VLC showed: its pixels' digest, and when (libvlc_clock, microseconds).
struct Shown {
    uint64_t digest = 0;
    int64_t at = 0;
    std::vector<uint32_t> pixels; // kept for the scenarios that write a picture
};

// A block of sound VLC played: its first sample's index in the count since the last flush, its
// sample count and when VLC plays it.
struct Played {
    int64_t first = 0;
    unsigned count = 0;
    int64_t pts = 0;
};

struct LogLine {
    int level = 0;
    std::string module;
    std::string text;
};

class Player {
  public:
    Player(const Options& options, const std::vector<std::string>& extra) : options_(options) {
        std::vector<std::string> args = {
            "--no-video-title-show",
            "--no-osd",
            "--no-spu",
            "--no-sub-autodetect-file",
            "--no-stats",
            "--audio-visual=" + std::string(ModuleName),
            "--" + OptionKey(WidthWord) + "=" + std::to_string(options.width),
            "--" + OptionKey(HeightWord) + "=" + std::to_string(options.height),
            "--" + OptionKey(FpsWord) + "=" + std::to_string(options.fps)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        vlc_ = libvlc_new(static_cast<int>(argv.size()), argv.data());
        if (vlc_ == nullptr) {
            Fail("libvlc_new failed: is VLC installed (scripts/install-deps.sh vlc)?");
            return;
        }
        libvlc_log_set(vlc_, &Player::Log, this);
        player_ = libvlc_media_player_new(vlc_);
        libvlc_video_set_callbacks(player_, &Player::Lock, nullptr, &Player::Display, this);
        libvlc_video_set_format_callbacks(player_, &Player::Format, nullptr);
        libvlc_audio_set_callbacks(player_, &Player::Play, nullptr, nullptr, &Player::Flush,
                                   &Player::Drain, this);
        libvlc_audio_set_format_callbacks(player_, &Player::Sound, nullptr);
        libvlc_event_attach(libvlc_media_player_event_manager(player_),
                            libvlc_MediaPlayerEndReached, &Player::Ended, this);
    }
    ~Player() {
        if (list_ != nullptr) {
            libvlc_media_list_player_stop(list_);
            libvlc_media_list_player_release(list_);
        }
        if (player_ != nullptr) {
            libvlc_media_player_stop(player_);
            libvlc_media_player_release(player_);
        }
        if (vlc_ != nullptr) {
            libvlc_release(vlc_);
        }
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool Ok() const { return player_ != nullptr; }

    void Start(const fs::path& song) {
        libvlc_media_t* media = libvlc_media_new_path(vlc_, song.c_str());
        libvlc_media_player_set_media(player_, media);
        libvlc_media_release(media);
        ended_ = false;
        libvlc_media_player_play(player_);
    }
    // The songs one after another, as a playlist: the end is the end of the last one.
    void StartList(const std::vector<fs::path>& songs) {
        libvlc_media_list_t* media = libvlc_media_list_new(vlc_);
        for (const fs::path& song : songs) {
            libvlc_media_t* one = libvlc_media_new_path(vlc_, song.c_str());
            libvlc_media_list_add_media(media, one);
            libvlc_media_release(one);
        }
        list_ = libvlc_media_list_player_new(vlc_);
        libvlc_media_list_player_set_media_player(list_, player_);
        libvlc_media_list_player_set_media_list(list_, media);
        libvlc_media_list_release(media);
        libvlc_event_attach(libvlc_media_list_player_event_manager(list_),
                            libvlc_MediaListPlayerPlayed, &Player::Ended, this);
        list_ended_ = true;
        libvlc_media_list_player_play(list_);
    }
    // Keep the pixels of the pictures from now on.
    void KeepPixels() { keep_pixels_ = true; }
    void Pause(bool paused) { libvlc_media_player_set_pause(player_, paused ? 1 : 0); }
    void Seek(int64_t ms) { libvlc_media_player_set_time(player_, ms); }
    // Waits until count pictures were shown (at most limit).
    bool WaitPictures(size_t count, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return shown_.size() >= count; });
    }
    // The first samples VLC played after its last flush (interleaved 16-bit).
    std::vector<int16_t> AfterFlush() {
        std::lock_guard lock(mutex_);
        return after_flush_;
    }
    // Waits for the end of the song (at most limit).
    bool WaitEnd(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return ended_; });
    }
    void Stop() { libvlc_media_player_stop(player_); }

    std::vector<Shown> Pictures() {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::vector<Played> Blocks() {
        std::lock_guard lock(mutex_);
        return played_;
    }
    bool WrongSize() {
        std::lock_guard lock(mutex_);
        return wrong_size_;
    }
    std::vector<LogLine> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    static unsigned Format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                           unsigned* pitches, unsigned* lines) {
        auto* self = static_cast<Player*>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        std::lock_guard lock(self->mutex_);
        self->width_ = *width;
        self->height_ = *height;
        self->frame_.assign(static_cast<size_t>(*width) * *height, 0);
        pitches[0] = *width * 4;
        lines[0] = *height;
        return 1;
    }
    static void* Lock(void* opaque, void** planes) {
        auto* self = static_cast<Player*>(opaque);
        planes[0] = self->frame_.data();
        return nullptr;
    }
    static void Display(void* opaque, void* /*picture*/) {
        auto* self = static_cast<Player*>(opaque);
        Shown shown;
        shown.at = libvlc_clock();
        shown.digest = self->options_.digest ? Digest(self->frame_) : 0;
        if (self->keep_pixels_) {
            shown.pixels = self->frame_;
        }
        {
            std::lock_guard lock(self->mutex_);
            if (self->width_ != static_cast<unsigned>(self->options_.width) ||
                self->height_ != static_cast<unsigned>(self->options_.height)) {
                self->wrong_size_ = true;
            }
            self->shown_.push_back(std::move(shown));
        }
        self->changed_.notify_all();
    }
    // The song's own rate and channels: VLC plays every sample it decoded, 1:1.
    static int Sound(void** opaque, char* format, unsigned* rate, unsigned* channels) {
        auto* self = static_cast<Player*>(*opaque);
        std::memcpy(format, "S16N", 4);
        std::lock_guard lock(self->mutex_);
        self->rate_ = static_cast<int>(*rate);
        self->channels_ = *channels;
        return 0;
    }
    static void Play(void* opaque, const void* samples, unsigned count, int64_t pts) {
        auto* self = static_cast<Player*>(opaque);
        std::lock_guard lock(self->mutex_);
        if (self->flushed_) {
            self->flushed_ = false;
            const auto* first = static_cast<const int16_t*>(samples);
            self->after_flush_.assign(first, first + size_t{count} * self->channels_);
        }
        self->played_.push_back({self->played_samples_, count, pts});
        self->played_samples_ += count;
    }
    // The end of a song: returns once the sound VLC handed over has been heard, as a sound
    // card's output does.
    static void Drain(void* opaque) {
        auto* self = static_cast<Player*>(opaque);
        int64_t heard = 0;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->played_.empty()) {
                heard = self->played_.back().pts +
                        int64_t{self->played_.back().count} * 1'000'000 / self->rate_;
            }
        }
        const int64_t wait = heard - libvlc_clock();
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
        }
    }
    static void Flush(void* opaque, int64_t /*pts*/) {
        auto* self = static_cast<Player*>(opaque);
        std::lock_guard lock(self->mutex_);
        self->played_samples_ = 0;
        self->flushed_ = true;
    }
    static void Ended(const libvlc_event_t* event, void* opaque) {
        auto* self = static_cast<Player*>(opaque);
        {
            std::lock_guard lock(self->mutex_);
            // In a playlist, the end of the list (each song's end is the media player's).
            if (!self->list_ended_ || event->type == libvlc_MediaListPlayerPlayed) {
                self->ended_ = true;
            }
        }
        self->changed_.notify_all();
    }
    static void Log(void* data, int level, const libvlc_log_t* context, const char* format,
                    va_list args) {
        auto* self = static_cast<Player*>(data);
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        const char* module = nullptr;
        const char* file = nullptr;
        unsigned line = 0;
        libvlc_log_get_context(context, &module, &file, &line);
        if (std::getenv("LUMORA_VLC_LOG") != nullptr) {
            std::fprintf(stderr, "vlc[%d] %s: %s\n", level, module ? module : "?", text);
        }
        std::lock_guard lock(self->mutex_);
        self->lines_.push_back({level, module != nullptr ? module : "", text});
    }

    const Options options_;
    libvlc_instance_t* vlc_ = nullptr;
    libvlc_media_player_t* player_ = nullptr;
    libvlc_media_list_player_t* list_ = nullptr;
    bool list_ended_ = false;
    std::atomic<bool> keep_pixels_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    unsigned width_ = 0;
    unsigned height_ = 0;
    bool wrong_size_ = false;
    std::vector<uint32_t> frame_;
    std::vector<Shown> shown_;
    std::vector<Played> played_;
    int64_t played_samples_ = 0;
    int rate_ = 1;
    unsigned channels_ = 1;
    bool flushed_ = false;
    std::vector<int16_t> after_flush_;
    std::vector<LogLine> lines_;
};

// A song with sharp attacks: notes that start at full strength on a sample that falls anywhere in
// a frame, a different one in each channel, with gaps of silence between. 16-bit samples, so
// VLC decodes exactly what the expected frames are drawn from (n / 32768).
struct Song {
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples; // interleaved, as VLC decodes them
};

Song MakeSong(int rate, int channels, double seconds, uint32_t seed) {
    Song song;
    song.rate = rate;
    song.channels = channels;
    const auto frames = static_cast<int64_t>(seconds * rate);
    song.samples.assign(static_cast<size_t>(frames * channels), 0.0F);
    uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    };
    for (int c = 0; c < channels; ++c) {
        int64_t at = static_cast<int64_t>(next() % 2000);
        while (at < frames) {
            const int64_t length = 1500 + static_cast<int64_t>(next() % 9000);
            const int64_t period = 20 + static_cast<int64_t>(next() % 180);
            const int32_t peak = 8000 + static_cast<int32_t>(next() % 24000);
            for (int64_t i = 0; i < length && at + i < frames; ++i) {
                // A sawtooth that decays from its first sample on.
                const double phase = static_cast<double>(i % period) / static_cast<double>(period);
                const double level = peak * (1.0 - static_cast<double>(i) / length);
                const auto n = static_cast<int32_t>(std::lround((2.0 * phase - 1.0) * level));
                song.samples[static_cast<size_t>((at + i) * channels + c)] =
                    static_cast<float>(n) / 32768.0F;
            }
            at += length + static_cast<int64_t>(next() % 4000);
        }
    }
    return song;
}

void WriteSong(const Song& song, const fs::path& path) {
    // WriteWavFile writes round(s * 32767): give it n / 32767 for n / 32768.
    std::vector<float> scaled(song.samples.size());
    for (size_t i = 0; i < scaled.size(); ++i) {
        scaled[i] = std::round(song.samples[i] * 32768.0F) / 32767.0F;
    }
    host::test::WriteWavFile(path, song.rate, song.channels, host::test::WavSamples::S16, scaled);
}

// The RecordSamples samples per trace from sample `first` on (silence past the end): channels 0
// and 1 feed the traces, a mono song's one channel both.
void CutWindow(const Song& song, int64_t first, std::vector<float>& up, std::vector<float>& low) {
    const int64_t frames = static_cast<int64_t>(song.samples.size()) / song.channels;
    const int lower = song.channels > 1 ? 1 : 0;
    up.resize(host::RecordSamples);
    low.resize(host::RecordSamples);
    for (int64_t i = 0; i < host::RecordSamples; ++i) {
        const bool inside = first + i < frames;
        const auto at = static_cast<size_t>((first + i) * song.channels);
        up[static_cast<size_t>(i)] = inside ? song.samples[at] : 0.0F;
        low[static_cast<size_t>(i)] = inside ? song.samples[at + static_cast<size_t>(lower)] : 0.0F;
    }
}

// The frames the module draws for a song, in order, as lumora render counts them: frame k from
// the RecordSamples samples per trace from FrameFirstSample(k) on (silence past the end), while
// frame k's first sample is in the song. Channels 0 and 1 feed the traces (a mono song: 0 twice).
class ExpectedShow {
  public:
    ExpectedShow(const Options& options, const host::ShowSettings& settings)
        : options_(options), settings_(settings), module_(host::OpenPrivateModule(options.lumora)),
          driver_(module_->Descriptor(), settings.mapping), trail_(settings.trail) {}

    // Draws the song's frames on from where the show stands; answers their digests.
    std::vector<uint64_t> Draw(const Song& song) {
        const int64_t frames = static_cast<int64_t>(song.samples.size()) / song.channels;
        const host::FrameRate fps{options_.fps, 1};
        std::vector<float> up;
        std::vector<float> low;
        const auto pitch = static_cast<size_t>(host::BufferPitch(options_.width));
        std::vector<LumoraPixel> buffer(pitch * static_cast<size_t>(options_.height));
        std::vector<uint32_t> picture(static_cast<size_t>(options_.width * options_.height));
        std::vector<uint64_t> digests;
        for (int64_t k = 0;; ++k) {
            const int64_t first = host::FrameFirstSample(k, song.rate, fps);
            if (first >= frames) {
                break;
            }
            CutWindow(song, first, up, low);
            driver_.Follow(settings_, &trail_);
            driver_.Draw(trail_, up, low, buffer, options_.width, options_.height);
            for (int y = 0; y < options_.height; ++y) {
                std::memcpy(&picture[static_cast<size_t>(y * options_.width)],
                            &buffer[static_cast<size_t>(y) * pitch],
                            static_cast<size_t>(options_.width) * sizeof(uint32_t));
            }
            digests.push_back(Digest(picture));
        }
        return digests;
    }

  private:
    const Options options_;
    const host::ShowSettings settings_;
    std::unique_ptr<host::PluginModule> module_;
    host::FrameDriver driver_;
    host::FrameTrail trail_;
};

// A song written into the scenario's folder as NAME.wav, and the frames the module draws for it
// from its first sample on.
struct Scene {
    Song song;
    fs::path path;
    std::vector<uint64_t> expected;
};

Scene MakeScene(const Options& options, const std::string& name, int rate, int channels,
                double seconds, uint32_t seed, const host::ShowSettings& settings = {}) {
    Scene scene{MakeSong(rate, channels, seconds, seed), options.dir / (name + ".wav"), {}};
    WriteSong(scene.song, scene.path);
    ExpectedShow show(options, settings);
    scene.expected = show.Draw(scene.song);
    return scene;
}

// Plays the song until VLC has shown `pictures` pictures (a second's worth, for a scenario
// that acts in the middle of a song).
bool PlayUntil(Player& player, const fs::path& song, size_t pictures, const char* what) {
    if (!player.Ok()) {
        return false;
    }
    player.Start(song);
    if (!player.WaitPictures(pictures, std::chrono::seconds(20))) {
        Fail("%s: fewer than %zu pictures within 20 s", what, pictures);
        return false;
    }
    return true;
}

// Which expected frame each picture is, in order: the first frame after the previous picture's
// with the same digest. A picture that is no frame of the song is a fault. VLC shows a picture
// again when nothing new came for a while: a repeat of the previous picture is left out, so
// that what is answered is each frame's first showing.
std::vector<int64_t> MatchFrames(std::vector<Shown>& shown, const std::vector<uint64_t>& expected,
                                 const char* what) {
    std::vector<int64_t> frames;
    std::vector<Shown> first;
    int64_t last = -1;
    for (size_t j = 0; j < shown.size(); ++j) {
        if (last >= 0 && shown[j].digest == expected[static_cast<size_t>(last)]) {
            continue;
        }
        int64_t found = -1;
        for (auto k = static_cast<size_t>(last + 1); k < expected.size(); ++k) {
            if (expected[k] == shown[j].digest) {
                found = static_cast<int64_t>(k);
                break;
            }
        }
        if (found < 0) {
            Fail("%s: picture %zu of %zu is no frame of the song after frame %lld", what, j,
                 shown.size(), static_cast<long long>(last));
            return {};
        }
        frames.push_back(found);
        first.push_back(std::move(shown[j]));
        last = found;
    }
    shown = std::move(first);
    return frames;
}

// The pictures' times against their frames: a straight line whose slope is one frame, and
// enough of the song's frames shown.
void CheckRate(const std::vector<Shown>& shown, const std::vector<int64_t>& frames,
               size_t expected_frames, int fps, const char* what) {
    if (frames.size() < expected_frames * 3 / 4 || frames.size() < 2) {
        Fail("%s: %zu pictures of the song's %zu frames shown", what, frames.size(),
             expected_frames);
        return;
    }
    double sk = 0, st = 0, skk = 0, skt = 0;
    const auto n = static_cast<double>(frames.size());
    for (size_t j = 0; j < frames.size(); ++j) {
        const auto k = static_cast<double>(frames[j]);
        const auto t = static_cast<double>(shown[j].at - shown[0].at);
        sk += k;
        st += t;
        skk += k * k;
        skt += k * t;
    }
    const double slope = (n * skt - sk * st) / (n * skk - sk * sk);
    const double frame = 1e6 / fps;
    std::printf("%s: %zu pictures of %zu frames, %.1f us apart (a frame is %.1f us)\n", what,
                frames.size(), expected_frames, slope, frame);
    if (std::fabs(slope - frame) > frame * 0.02) {
        Fail("%s: pictures %.1f us apart, not %.1f", what, slope, frame);
    }
}

// When the sound of sample `sample` plays, from VLC's blocks (0 when it never played).
int64_t SoundTime(const std::vector<Played>& blocks, int64_t sample, int rate) {
    for (const Played& b : blocks) {
        if (sample >= b.first && sample < b.first + b.count) {
            return b.pts + (sample - b.first) * 1'000'000 / rate;
        }
    }
    return 0;
}

// Picture and sound in step: each picture shown within a frame of when its first sample plays.
void CheckStep(const std::vector<Shown>& shown, const std::vector<int64_t>& frames,
               const std::vector<Played>& blocks, const Song& song, int fps, const char* what) {
    std::vector<int64_t> offsets;
    for (size_t j = 0; j < frames.size(); ++j) {
        const int64_t first = host::FrameFirstSample(frames[j], song.rate, {fps, 1});
        const int64_t heard = SoundTime(blocks, first, song.rate);
        if (heard != 0) {
            offsets.push_back(shown[j].at - heard);
        }
    }
    if (offsets.empty()) {
        Fail("%s: no picture's sound was played", what);
        return;
    }
    std::sort(offsets.begin(), offsets.end());
    const int64_t median = offsets[offsets.size() / 2];
    std::printf("%s: picture after its sound by %lld us (median; %lld to %lld)\n", what,
                static_cast<long long>(median), static_cast<long long>(offsets.front()),
                static_cast<long long>(offsets.back()));
    if (std::llabs(median) > 1'000'000 / fps) {
        Fail("%s: pictures shown %lld us from their sound, more than a frame", what,
             static_cast<long long>(median));
    }
}

// A song from its start to its end: every picture is the song's frame, a frame after the one
// before, and shows while the sound of its first sample plays.
int Frames(const Options& options) {
    const Scene scene = MakeScene(options, "song", 44100, 2, 3.0, 7);
    const Song& song = scene.song;
    const std::vector<uint64_t>& expected = scene.expected;
    Player player(options, {});
    if (!PlayUntil(player, scene.path, 1, "frames")) {
        return 1;
    }
    if (!player.WaitEnd(std::chrono::seconds(30))) {
        Fail("the song did not end within 30 s");
    }
    // Where the module says its Lumora module came from (the installed package's test reads it).
    for (const LogLine& line : player.Lines()) {
        if (line.module == ModuleName && line.text.find(" from ") != std::string::npos) {
            std::printf("frames: %s\n", line.text.c_str());
        }
    }
    std::vector<Shown> shown = player.Pictures();
    if (player.WrongSize()) {
        Fail("VLC's pictures are not %dx%d", options.width, options.height);
    }
    const std::vector<int64_t> frames = MatchFrames(shown, expected, "frames");
    CheckRate(shown, frames, expected.size(), options.fps, "frames");
    if (!frames.empty()) {
        CheckStep(shown, frames, player.Blocks(), song, options.fps, "frames");
    }
    return failures == 0 ? 0 : 1;
}

// The lit pixels of a picture all lie on the marks that a frame drawn from these samples places
// (whatever colours the programme gives them), and some do.
bool OnMarks(const std::vector<uint32_t>& pixels, const Options& options,
             const std::vector<float>& up, const std::vector<float>& low) {
    host::FrameMarks marks;
    marks.width = options.width;
    marks.height = options.height;
    host::FillSampleRecord(marks.record, up, low, host::SampleMappingOption.fallback);
    std::vector<bool> allowed(pixels.size());
    marks.ForEach([&](int32_t row, int32_t column) {
        if (column < options.width) {
            allowed[static_cast<size_t>(row * options.width + column)] = true;
        }
    });
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if ((pixels[i] & 0x00FFFFFFU) != 0) {
            if (!allowed[i]) {
                return false;
            }
            lit += 1;
        }
    }
    return lit > 0;
}

// Where in the song VLC's sound starts again after a flush: the sample whose samples are the
// first ones VLC played (-1 when none is).
int64_t FindInSong(const Song& song, const std::vector<int16_t>& played) {
    const auto channels = static_cast<size_t>(song.channels);
    const size_t compare = std::min<size_t>(played.size(), 256 * channels);
    if (compare < 64 * channels) {
        return -1;
    }
    const size_t frames = song.samples.size() / channels;
    for (size_t s = 0; s + compare / channels <= frames; ++s) {
        bool same = true;
        for (size_t i = 0; i < compare && same; ++i) {
            same = std::lround(song.samples[s * channels + i] * 32768.0F) == played[i];
        }
        if (same) {
            return static_cast<int64_t>(s);
        }
    }
    return -1;
}

// Pictures shown after `at`.
std::vector<Shown> After(const std::vector<Shown>& shown, int64_t at) {
    std::vector<Shown> after;
    for (const Shown& picture : shown) {
        if (picture.at >= at) {
            after.push_back(picture);
        }
    }
    return after;
}

// The module's other choices, each given as VLC's option with the word of its table: a fading
// trail, signed sample bytes and the palette programme, at 24 fps (1837.5 samples a frame) and
// 480x600; every picture is the frame the module draws with the same choices.
int Choices(const Options& options) {
    Options choices = options;
    choices.width = 480;
    choices.height = 600;
    choices.fps = 24;
    const host::ShowSettings settings{host::SampleMapping::Signed, host::Programme::Palette,
                                      host::Trail::Fade};
    const auto word = [](const auto& option, auto value) {
        return "--" + OptionKey(option.name) + "=" +
               std::string(host::NameOf(option.values, value));
    };
    const Scene scene = MakeScene(choices, "song", 44100, 2, 3.0, 13, settings);
    Player player(choices, {word(host::TrailOption, settings.trail),
                            word(host::SampleMappingOption, settings.mapping),
                            word(host::ProgrammeOption, settings.programme)});
    if (!PlayUntil(player, scene.path, 1, "choices")) {
        return 1;
    }
    if (!player.WaitEnd(std::chrono::seconds(30))) {
        Fail("choices: the song did not end within 30 s");
    }
    std::vector<Shown> shown = player.Pictures();
    const std::vector<int64_t> frames = MatchFrames(shown, scene.expected, "choices");
    CheckRate(shown, frames, scene.expected.size(), choices.fps, "choices");
    return failures == 0 ? 0 : 1;
}

// A seek in the middle: the pictures before it are the song's frames; then, within a picture or
// two, pictures drawn from the sound at the new position, frame by frame from where VLC's sound
// starts again.
int Seek(const Options& options) {
    const Scene scene = MakeScene(options, "song", 44100, 2, 6.0, 11);
    const Song& song = scene.song;
    const std::vector<uint64_t>& expected = scene.expected;
    Player player(options, {});
    if (!PlayUntil(player, scene.path, 30, "seek")) {
        return 1;
    }
    const int64_t seek_at = libvlc_clock();
    player.KeepPixels();
    player.Seek(4000);
    if (!player.WaitEnd(std::chrono::seconds(30))) {
        Fail("seek: the song did not end within 30 s");
    }
    std::vector<Shown> shown = player.Pictures();
    std::vector<Shown> before;
    while (before.size() < shown.size() && shown[before.size()].at < seek_at) {
        before.push_back(shown[before.size()]);
    }
    const std::vector<int64_t> frames = MatchFrames(before, expected, "seek (before)");
    const int64_t landed = FindInSong(song, player.AfterFlush());
    if (frames.empty() || landed < 0) {
        Fail("seek: VLC's sound after the seek is not in the song");
        return 1;
    }
    std::printf("seek: sound again from %.4f s of the song\n",
                static_cast<double>(landed) / song.rate);
    // The old position's last pictures, already handed over.
    std::vector<Shown> after = After(shown, seek_at);
    size_t j = 0;
    int64_t old = frames.back();
    while (j < after.size()) {
        const auto next = static_cast<size_t>(old + 1);
        if (after[j].digest == expected[static_cast<size_t>(old)]) {
            j += 1;
        } else if (next < expected.size() && after[j].digest == expected[next]) {
            old += 1;
            j += 1;
        } else {
            break;
        }
    }
    if (j > 0 && after[j - 1].at - seek_at > HandOverLead + 1'000'000 / options.fps) {
        Fail("seek: the old position still showed %lld us after the seek",
             static_cast<long long>(after[j - 1].at - seek_at));
    }
    // Then the new position, frame k from the k-th window after where the sound starts again.
    std::vector<float> up;
    std::vector<float> low;
    int64_t k = -1;
    size_t shown_new = 0;
    uint64_t previous = 0;
    const host::FrameRate fps{options.fps, 1};
    for (; j < after.size(); ++j) {
        if (shown_new > 0 && after[j].digest == previous) {
            continue;
        }
        int64_t found = -1;
        for (int64_t c = k + 1; c < k + 1 + options.fps; ++c) {
            CutWindow(song, landed + host::FrameFirstSample(c, song.rate, fps), up, low);
            if (OnMarks(after[j].pixels, options, up, low)) {
                found = c;
                break;
            }
        }
        if (found < 0 || (shown_new == 0 && found > 1)) {
            Fail("seek: picture %zu after the seek shows no frame from the new position after "
                 "frame %lld",
                 shown_new, static_cast<long long>(k));
            return 1;
        }
        k = found;
        previous = after[j].digest;
        shown_new += 1;
    }
    const int64_t left =
        (static_cast<int64_t>(song.samples.size()) / 2 - landed) * options.fps / song.rate;
    std::printf("seek: %zu old pictures after the seek, then %zu of the %lld frames left\n",
                static_cast<size_t>(j - shown_new), shown_new, static_cast<long long>(left));
    if (static_cast<int64_t>(shown_new) < left * 3 / 4) {
        Fail("seek: %zu pictures after the seek for %lld frames", shown_new,
             static_cast<long long>(left));
    }
    return failures == 0 ? 0 : 1;
}

// How long the module takes at most to see a pause (a few of VLC's blocks of 50 ms).
constexpr int64_t PauseSeen = 250'000;

// A pause of 1.5 s: no new picture while paused, and after it the show goes on from the frame
// after the last one shown, every picture the song's frame, a frame apart again.
int Pause(const Options& options) {
    const Scene scene = MakeScene(options, "song", 44100, 2, 4.0, 5);
    const std::vector<uint64_t>& expected = scene.expected;
    Player player(options, {});
    if (!PlayUntil(player, scene.path, 30, "pause")) {
        return 1;
    }
    const int64_t paused_at = libvlc_clock();
    player.Pause(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int64_t resumed_at = libvlc_clock();
    player.Pause(false);
    if (!player.WaitEnd(std::chrono::seconds(30))) {
        Fail("pause: the song did not end within 30 s");
    }
    std::vector<Shown> shown = player.Pictures();
    const std::vector<int64_t> frames = MatchFrames(shown, expected, "pause");
    size_t last_before = 0;
    for (size_t j = 0; j < frames.size(); ++j) {
        // VLC's blocks stop as it pauses: the module sees that after a few blocks' time.
        const bool while_paused =
            shown[j].at > paused_at + HandOverLead + PauseSeen && shown[j].at < resumed_at;
        if (while_paused) {
            Fail("pause: frame %lld shown while paused", static_cast<long long>(frames[j]));
        }
        if (shown[j].at < resumed_at) {
            last_before = j;
        }
    }
    if (last_before + 1 >= frames.size()) {
        Fail("pause: no picture after the pause");
        return 1;
    }
    std::printf("pause: frame %lld before the pause, frame %lld after it\n",
                static_cast<long long>(frames[last_before]),
                static_cast<long long>(frames[last_before + 1]));
    if (frames[last_before + 1] != frames[last_before] + 1) {
        Fail("pause: frames %lld to %lld were not shown after the pause",
             static_cast<long long>(frames[last_before] + 1),
             static_cast<long long>(frames[last_before + 1] - 1));
    }
    const std::vector<Shown> resumed(shown.begin() + static_cast<ptrdiff_t>(last_before + 1),
                                     shown.end());
    const std::vector<int64_t> resumed_frames(
        frames.begin() + static_cast<ptrdiff_t>(last_before + 1), frames.end());
    CheckRate(resumed, resumed_frames,
              expected.size() - static_cast<size_t>(frames[last_before + 1]), options.fps,
              "pause (after)");
    return failures == 0 ? 0 : 1;
}

// A playlist of a 44.1 kHz stereo song, a 22.05 kHz mono one and a 48 kHz 5.1 one: each is drawn
// by a show of its own, frame by frame from its first sample, the mono one on both traces and
// the 5.1 one from its front left and right.
int Playlist(const Options& options) {
    struct Track {
        int rate;
        int channels;
    };
    const Track tracks[] = {{44100, 2}, {22050, 1}, {48000, 6}};
    std::vector<fs::path> paths;
    std::vector<std::vector<uint64_t>> expected;
    for (const Track& t : tracks) {
        const Scene scene =
            MakeScene(options, "song-" + std::to_string(t.rate) + "-" + std::to_string(t.channels),
                      t.rate, t.channels, 2.0, static_cast<uint32_t>(t.rate));
        paths.push_back(scene.path);
        expected.push_back(scene.expected);
    }
    Player player(options, {});
    if (!player.Ok()) {
        return 1;
    }
    player.StartList(paths);
    if (!player.WaitEnd(std::chrono::seconds(40))) {
        Fail("playlist: the songs did not end within 40 s");
    }
    const std::vector<Shown> shown = player.Pictures();
    size_t track = 0;
    int64_t last = -1;
    std::vector<size_t> counts(std::size(tracks));
    for (size_t j = 0; j < shown.size(); ++j) {
        const std::vector<uint64_t>& now = expected[track];
        if (last >= 0 && shown[j].digest == now[static_cast<size_t>(last)]) {
            continue;
        }
        const auto find = [&](const std::vector<uint64_t>& frames, int64_t from) {
            for (auto k = static_cast<size_t>(from); k < frames.size(); ++k) {
                if (frames[k] == shown[j].digest) {
                    return static_cast<int64_t>(k);
                }
            }
            return int64_t{-1};
        };
        int64_t found = find(now, last + 1);
        if (found < 0 && track + 1 < expected.size()) {
            found = find(expected[track + 1], 0);
            if (found >= 0) {
                track += 1;
            }
        }
        if (found < 0) {
            Fail("playlist: picture %zu is no frame of song %zu after frame %lld", j, track + 1,
                 static_cast<long long>(last));
            return 1;
        }
        counts[track] += 1;
        last = found;
    }
    for (size_t t = 0; t < counts.size(); ++t) {
        std::printf("playlist: song %zu (%d Hz, %d channels): %zu pictures of %zu frames\n", t + 1,
                    tracks[t].rate, tracks[t].channels, counts[t], expected[t].size());
        if (counts[t] < expected[t].size() * 3 / 4) {
            Fail("playlist: song %zu showed %zu of its %zu frames", t + 1, counts[t],
                 expected[t].size());
        }
    }
    return failures == 0 ? 0 : 1;
}

// The entries of a folder of /proc (a process's threads, its open descriptors).
size_t Entries(const char* folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        count += 1;
    }
    return count;
}

// The lines the module wrote to VLC's log at error level.
std::vector<std::string> ModuleErrors(Player& player) {
    std::vector<std::string> errors;
    for (const LogLine& line : player.Lines()) {
        if (line.module == ModuleName && line.level == LIBVLC_ERROR) {
            errors.push_back(line.text);
        }
    }
    return errors;
}

// What must not take VLC down: a Lumora module that is missing or is no Lumora module (one line
// in VLC's log, no picture, the song plays to its end), a song shorter than a frame (its one
// frame), stopping and quitting while drawing, and a picture too large to draw at its rate (the
// sound still plays in time: the drawing never holds VLC's audio up).
int Faults(const Options& options) {
    const Song song = MakeSong(44100, 2, 1.0, 3);
    const fs::path path = options.dir / "song.wav";
    WriteSong(song, path);
    struct Case {
        const char* what;
        std::string module;
        std::string line; // what the one line names
    };
    const Case cases[] = {
        {"missing module", (options.dir / "missing" / "lumora.so").string(), "missing"},
        {"not a module", options.not_a_module.string(), "QueryModule"},
    };
    for (const Case& c : cases) {
        Player player(options, {"--" + OptionKey(ModuleWord) + "=" + c.module});
        if (!player.Ok()) {
            return 1;
        }
        player.Start(path);
        if (!player.WaitEnd(std::chrono::seconds(20))) {
            Fail("%s: the song did not end within 20 s", c.what);
        }
        const std::vector<std::string> errors = ModuleErrors(player);
        if (errors.size() != 1 || errors[0].find(c.line) == std::string::npos) {
            Fail("%s: %zu lines in VLC's log from the module, not one naming '%s'", c.what,
                 errors.size(), c.line.c_str());
        } else {
            std::printf("%s: \"%s\"\n", c.what, errors[0].c_str());
        }
        if (!player.Pictures().empty()) {
            Fail("%s: %zu pictures shown", c.what, player.Pictures().size());
        }
    }

    // Shorter than a frame: 10 ms, drawn as its one frame.
    {
        const Scene scene = MakeScene(options, "short", 44100, 2, 0.01, 9);
        const std::vector<uint64_t>& expected = scene.expected;
        Player player(options, {});
        player.Start(scene.path);
        if (!player.WaitEnd(std::chrono::seconds(20))) {
            Fail("short song: it did not end within 20 s");
        }
        std::vector<Shown> shown = player.Pictures();
        const std::vector<int64_t> frames = MatchFrames(shown, expected, "short song");
        if (frames.size() != 1) {
            Fail("short song: %zu pictures, not its one frame", frames.size());
        }
    }

    // Stopping, playing again and quitting, each while drawing (or paused); after the first round
    // (which loads what VLC keeps loaded), the rounds leave no thread and no descriptor behind.
    size_t threads = 0;
    size_t descriptors = 0;
    constexpr int Rounds = 6;
    for (int round = 0; round < Rounds; ++round) {
        if (round == 1) {
            threads = Entries("/proc/self/task");
            descriptors = Entries("/proc/self/fd");
        }
        Player player(options, {});
        if (!PlayUntil(player, path, 5, "stop")) {
            break;
        }
        player.Stop();
        const size_t stopped = player.Pictures().size();
        player.Start(path);
        if (!player.WaitPictures(stopped + 5, std::chrono::seconds(20))) {
            Fail("stop: no pictures after playing again");
        }
        // The player goes while it draws, every other time paused.
        if (round % 2 == 1) {
            player.Pause(true);
            player.WaitPictures(player.Pictures().size() + 1, std::chrono::seconds(1));
        }
    }
    const size_t threads_after = Entries("/proc/self/task");
    const size_t descriptors_after = Entries("/proc/self/fd");
    std::printf("stop: %zu threads and %zu descriptors after round 1, %zu and %zu after round %d\n",
                threads, descriptors, threads_after, descriptors_after, Rounds);
    if (threads_after != threads || descriptors_after != descriptors) {
        Fail("stop: %zu threads and %zu descriptors became %zu and %zu", threads, descriptors,
             threads_after, descriptors_after);
    }

    // 2048x2048 at 120 fps: more than the drawing can do; the sound plays in real time.
    {
        Options large = options;
        large.width = 2048;
        large.height = 2048;
        large.fps = 120;
        const auto start = Clock::now();
        Player player(large, {});
        player.Start(path);
        if (!player.WaitEnd(std::chrono::seconds(20))) {
            Fail("large picture: the song did not end within 20 s");
        }
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("large picture: the 1 s song played in %.2f s, %zu pictures\n", took,
                    player.Pictures().size());
        if (took > 2.5) {
            Fail("large picture: the 1 s song took %.2f s", took);
        }
    }
    return failures == 0 ? 0 : 1;
}

// The process's CPU time so far (user and system), in seconds.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The benchmark (bench/vlc_bench.sh): a 20 s song at 1920x1080 and 60 fps with the visualisation
// of --visual (lumora, VLC's scope, or none); prints the CPU this process spent (VLC's whole work:
// decoding, the sound, the visualisation, the video output, which copies each picture into the
// callbacks' buffer) and the pictures VLC showed.
int Bench(const Options& options) {
    const Song song = MakeSong(44100, 2, 20.0, 17);
    const fs::path path = options.dir / "song.wav";
    WriteSong(song, path);
    Options bench = options;
    bench.width = 1920;
    bench.height = 1080;
    bench.fps = 60;
    bench.digest = false;
    std::vector<std::string> extra;
    if (options.visual == "scope") {
        extra = {"--audio-visual=visual", "--effect-list=scope", "--effect-width=1920",
                 "--effect-height=1080"};
    } else if (options.visual == "none") {
        extra = {"--audio-visual=none"};
    }
    Player player(bench, extra);
    if (!player.Ok()) {
        return 1;
    }
    const double before = CpuSeconds();
    player.Start(path);
    if (!player.WaitEnd(std::chrono::seconds(60))) {
        Fail("bench: the song did not end within 60 s");
    }
    const double cpu = CpuSeconds() - before;
    std::printf("bench %s: %.3f s of CPU for 20 s of song, %zu pictures shown\n",
                options.visual.c_str(), cpu, player.Pictures().size());
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace lumora::vlc::test

int main(int argc, char** argv) {
    using namespace lumora::vlc::test;
    Options options;
    std::string scenario;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lumora" && i + 1 < argc) {
            options.lumora = argv[++i];
        } else if (arg == "--dir" && i + 1 < argc) {
            options.dir = argv[++i];
        } else if (arg == "--visual" && i + 1 < argc) {
            options.visual = argv[++i];
        } else if (arg == "--not-a-module" && i + 1 < argc) {
            options.not_a_module = argv[++i];
        } else {
            scenario = arg;
        }
    }
    if (options.lumora.empty() || options.dir.empty()) {
        std::fprintf(stderr, "usage: lumora_vlc_host SCENARIO --lumora LUMORA.so --dir DIR\n");
        return 2;
    }
    fs::create_directories(options.dir);
    struct Scenario {
        const char* name;
        int (*run)(const Options&);
    };
    const Scenario scenarios[] = {
        {"frames", Frames},     {"choices", Choices}, {"seek", Seek},   {"pause", Pause},
        {"playlist", Playlist}, {"faults", Faults},   {"bench", Bench},
    };
    for (const Scenario& s : scenarios) {
        if (scenario == s.name) {
            return s.run(options);
        }
    }
    std::fprintf(stderr, "lumora_vlc_host: unknown scenario '%s'\n", scenario.c_str());
    return 2;
}
