#include "test_host.h"

#include <X11/Xlib.h>
#include <graphics/vec4.h>
#include <obs-module.h>
#include <obs-nix-platform.h>
#include <util/base.h>
#include <util/platform.h>

#include "frame/sample_mapping.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace lumora::obs_test {

float SignalSample(int channel, int64_t i) {
    const double phase = static_cast<double>(i % SignalPeriod) / SignalPeriod;
    // Each shape is scaled into -0.92..-0.31, bytes 10 to 88: the rows a trace reaches on the
    // host's 180-row canvas, whose middle row is 90 (a byte past it puts the mark on the middle
    // row, as silence does, and the picture would show nothing of the sample).
    if (channel == 0) {
        // A rising sweep with a step: one cycle of a sine plus a ramp, jumping at a third.
        const double shape =
            0.55 * std::sin(2 * M_PI * phase) + 0.4 * phase - (phase > 1.0 / 3 ? 0.35 : 0.0);
        const double drift =
            0.005 * std::sin(2 * M_PI * static_cast<double>(i % SignalDrift) / SignalDrift);
        return static_cast<float>(0.31 * shape - 0.64 + drift);
    }
    // Three cycles of a square wave under a slow sine.
    const double shape =
        0.45 * std::sin(2 * M_PI * phase + 1) + (std::fmod(phase * 3, 1.0) < 0.3 ? 0.4 : -0.2);
    return static_cast<float>(0.38 * shape - 0.64);
}

// Four tinted quadrants under a diagonal ramp, so a flipped, shifted or scaled picture differs
// from the expected one. At 320x180, pixel (160, 90) is in the bottom right quadrant with ramp 250
// * 255 / 500 = 127, which gives 0xFF2030FF.
uint32_t PatternPixel(int x, int y, int width, int height) {
    const bool right = x * 2 >= width;
    const bool bottom = y * 2 >= height;
    const uint32_t ramp = static_cast<uint32_t>((x + y) * 255 / (width + height));
    const uint32_t base =
        right ? (bottom ? 0x203080u : 0x602020u) : (bottom ? 0x206030u : 0x404040u);
    // The ramp is added to the whole number, so a blue sum above 255 carries into green: 0x203080
    // + 0xFD is 0x20317D. Expected values should come from this function, not from a per-channel
    // sum.
    return 0xFF000000u | (base + ramp);
}

namespace {

// The picture source: a texture of the pattern, made once in the graphics context.
struct PatternSource {
    obs_source_t* self;
    int width;
    int height;
    gs_texture_t* texture = nullptr;
};

// The size is read once here and the texture is never rebuilt, so changing the settings of a
// living source has no effect.
void* PatternCreate(obs_data_t* settings, obs_source_t* self) {
    auto* pattern = new PatternSource{self, static_cast<int>(obs_data_get_int(settings, "width")),
                                      static_cast<int>(obs_data_get_int(settings, "height"))};
    std::vector<uint32_t> pixels(static_cast<size_t>(pattern->width) * pattern->height);
    for (int y = 0; y < pattern->height; ++y) {
        for (int x = 0; x < pattern->width; ++x) {
            pixels[static_cast<size_t>(y) * pattern->width + x] =
                PatternPixel(x, y, pattern->width, pattern->height);
        }
    }
    // Rows are packed without padding, and a 0xAARRGGBB number lies in little-endian memory as B,
    // G, R, A, which is what GS_BGRA expects.
    const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(pixels.data())};
    // Texture calls need the graphics context current on this thread; the pixels are computed
    // before entering, to hold it briefly.
    obs_enter_graphics();
    pattern->texture = gs_texture_create(pattern->width, pattern->height, GS_BGRA, 1, planes, 0);
    obs_leave_graphics();
    return pattern;
}

void PatternDestroy(void* data) {
    auto* pattern = static_cast<PatternSource*>(data);
    obs_enter_graphics();
    gs_texture_destroy(pattern->texture);
    obs_leave_graphics();
    delete pattern;
}

void PatternDefaults(obs_data_t* settings) {
    obs_data_set_default_int(settings, "width", 320);
    obs_data_set_default_int(settings, "height", 180);
}

void PatternRender(void* data, gs_effect_t*) {
    auto* pattern = static_cast<PatternSource*>(data);
    // A width and height of 0 draw the texture at its own size.
    obs_source_draw(pattern->texture, 0, 0, 0, 0, false);
}

uint32_t PatternWidth(void* data) {
    return static_cast<uint32_t>(static_cast<PatternSource*>(data)->width);
}
uint32_t PatternHeight(void* data) {
    return static_cast<uint32_t>(static_cast<PatternSource*>(data)->height);
}

// The sound source: a thread that sends the signal SendAhead ahead of its timestamps, so the
// samples of any frame's time have arrived before that frame is drawn, and not much more: a
// source keeps only the newest samples, which must still hold a late frame's.
constexpr uint64_t SendAhead = 100'000'000;
// After a jump of a media timeline: a first block of 10 ms, then nothing for 60 ms.
constexpr int JumpBlock = 480;
constexpr uint64_t JumpRefillNs = 60'000'000;

struct SignalSource {
    obs_source_t* self = nullptr;
    uint64_t start = 0;
    bool media = false;
    // Where libobs put the first sample on OBS's clock: start, or on a media timeline the time
    // libobs gave the first block when it came (0 until then).
    std::atomic<uint64_t> placed{0};
    std::atomic<bool> running{true};
    // Commands of the tests, taken by the sending thread at its next block.
    std::atomic<bool> restart{false};
    std::atomic<int64_t> seek{0};
    std::atomic<uint64_t> pause{0};
    std::thread thread;
};

// The stamp of sample position: the first whole nanosecond not before its time.
uint64_t SampleTime(uint64_t start, int64_t position) {
    const uint64_t scaled = static_cast<uint64_t>(position) * 1'000'000'000ull;
    return start + (scaled + SignalRate - 1) / SignalRate;
}

// Samples of SignalRate in a time, rounded down.
int64_t SamplesIn(uint64_t time_ns) {
    return static_cast<int64_t>(time_ns / 1'000'000'000 * SignalRate +
                                time_ns % 1'000'000'000 * SignalRate / 1'000'000'000);
}

// Sends the song: sample position of the signal, as a media player plays it; the stamp of each
// block is OBS's clock (sent ahead, its first sample's time) or the media's timeline.
void SendSignal(SignalSource* signal) {
    std::vector<float> channels[2];
    // Where the song stands, where its timeline stands (in samples), and the OBS clock time its
    // timeline's sample 0 goes with, for pacing.
    int64_t song = 0;
    int64_t timeline = 0;
    uint64_t paced_from = signal->start;
    for (size_t block = 0; signal->running; ++block) {
        // A jump of the media's timeline (a seek, a loop, a restart).
        bool jumped = false;
        if (const int64_t by = signal->seek.exchange(0); by != 0) {
            const int64_t samples = by > 0 ? SamplesIn(static_cast<uint64_t>(by))
                                           : -SamplesIn(static_cast<uint64_t>(-by));
            song = std::max<int64_t>(0, song + samples);
            timeline = std::max<int64_t>(0, timeline + samples);
            paced_from -= static_cast<uint64_t>(by);
            jumped = signal->media;
        }
        if (const uint64_t pause = signal->pause.exchange(0); pause != 0) {
            // Nothing sent meanwhile; the timeline goes on with the wall clock.
            timeline += SamplesIn(pause);
        }
        if (signal->restart.exchange(false)) {
            paced_from += SampleTime(0, timeline);
            song = 0;
            timeline = 0;
            jumped = signal->media;
        }
        const int size = jumped ? JumpBlock : SignalBlocks[block % std::size(SignalBlocks)];
        const uint64_t due = SampleTime(paced_from, timeline);
        while (signal->running && os_gettime_ns() + SendAhead < due) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int channel = 0; channel < 2; ++channel) {
            channels[channel].resize(static_cast<size_t>(size));
            for (int i = 0; i < size; ++i) {
                channels[channel][static_cast<size_t>(i)] = SignalSample(channel, song + i);
            }
        }
        obs_source_audio audio{};
        audio.data[0] = reinterpret_cast<const uint8_t*>(channels[0].data());
        audio.data[1] = reinterpret_cast<const uint8_t*>(channels[1].data());
        audio.frames = static_cast<uint32_t>(size);
        audio.speakers = SPEAKERS_STEREO;
        audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
        audio.samples_per_sec = SignalRate;
        audio.timestamp = signal->media ? SampleTime(0, timeline) : due;
        obs_source_output_audio(signal->self, &audio);
        if (block == 0 && signal->media) {
            // Timed from its arrival: the start of the source's sound, which libobs keeps. The
            // rest is sent SendAhead ahead of where libobs puts it, as with OBS's clock, so a
            // frame's samples have come before it is drawn.
            signal->placed = obs_source_get_audio_timestamp(signal->self);
            paced_from = signal->placed;
        } else if (jumped) {
            // Timed anew from its arrival too; then the player's decoder refills for a while,
            // so that libobs's mixing steps find too little of the source's sound and start it
            // later, and then the rest is sent ahead again.
            const uint64_t placed = obs_source_get_audio_timestamp(signal->self);
            std::this_thread::sleep_for(std::chrono::nanoseconds(JumpRefillNs));
            paced_from = placed - SampleTime(0, timeline);
        }
        song += size;
        timeline += size;
    }
}

void* SignalCreate(obs_data_t* settings, obs_source_t* self) {
    // Ten frames from the last one on the video's grid: the exact time of a frame to come.
    const uint64_t start = obs_get_video_frame_time() + 10 * FrameInterval();
    obs_data_set_int(settings, "start", static_cast<long long>(start));
    auto* signal = new SignalSource;
    signal->self = self;
    signal->start = start;
    signal->media = std::string(obs_data_get_string(settings, "timeline")) == "media";
    if (!signal->media) {
        signal->placed = start;
    }
    signal->thread = std::thread(SendSignal, signal);
    return signal;
}

void SignalUpdate(void* data, obs_data_t* settings) {
    auto* signal = static_cast<SignalSource*>(data);
    if (obs_data_get_bool(settings, "restart")) {
        signal->restart = true;
    }
    if (const long long seek = obs_data_get_int(settings, "seek_ns"); seek != 0) {
        signal->seek = seek;
    }
    if (const long long pause = obs_data_get_int(settings, "pause_ns"); pause > 0) {
        signal->pause = static_cast<uint64_t>(pause);
    }
    obs_data_erase(settings, "restart");
    obs_data_erase(settings, "seek_ns");
    obs_data_erase(settings, "pause_ns");
}

void SignalDestroy(void* data) {
    auto* signal = static_cast<SignalSource*>(data);
    // The flag must be cleared before the join, or the loop would not end, and the join must come
    // before the delete, because the thread still uses the object.
    signal->running = false;
    signal->thread.join();
    delete signal;
}

const char* PatternName(void*) {
    return "Test pattern";
}
const char* SignalName(void*) {
    return "Test signal";
}

void RegisterSources() {
    obs_source_info pattern{};
    pattern.id = PatternSourceId;
    pattern.type = OBS_SOURCE_TYPE_INPUT;
    pattern.output_flags = OBS_SOURCE_VIDEO;
    pattern.get_name = PatternName;
    pattern.create = PatternCreate;
    pattern.destroy = PatternDestroy;
    pattern.get_defaults = PatternDefaults;
    pattern.video_render = PatternRender;
    pattern.get_width = PatternWidth;
    pattern.get_height = PatternHeight;
    obs_register_source(&pattern);

    obs_source_info signal{};
    signal.id = SignalSourceId;
    signal.type = OBS_SOURCE_TYPE_INPUT;
    signal.output_flags = OBS_SOURCE_AUDIO;
    signal.get_name = SignalName;
    signal.create = SignalCreate;
    signal.destroy = SignalDestroy;
    signal.update = SignalUpdate;
    obs_register_source(&signal);
}

// Copies row by row because linesize may exceed width * 4 when rows are padded; the result is
// tightly packed. The data must have four bytes per pixel.
Picture CopyPicture(const uint8_t* data, uint32_t linesize, int width, int height) {
    Picture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        std::memcpy(&picture.pixels[static_cast<size_t>(y) * width], data + y * linesize,
                    static_cast<size_t>(width) * 4);
    }
    return picture;
}

} // namespace

void SignalCommand(obs_source_t* signal, const char* command, int64_t ns) {
    obs_data_t* settings = obs_data_create();
    obs_data_set_int(settings, command, ns);
    obs_source_update(signal, settings);
    obs_data_release(settings);
}

uint64_t SignalStartOf(obs_source_t* signal) {
    const auto* data = static_cast<const SignalSource*>(obs_obj_get_data(signal));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (data->placed == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the signal source sent no sound in 5 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return data->placed;
}

void SignalRestart(obs_source_t* signal) {
    obs_data_t* settings = obs_data_create();
    obs_data_set_bool(settings, "restart", true);
    obs_source_update(signal, settings);
    obs_data_release(settings);
}

void SignalSeek(obs_source_t* signal, int64_t by_ns) {
    SignalCommand(signal, "seek_ns", by_ns);
}

void SignalPause(obs_source_t* signal, uint64_t pause_ns) {
    SignalCommand(signal, "pause_ns", static_cast<int64_t>(pause_ns));
}

// Nanoseconds per frame, rounded down: 60/1 fps gives 16,666,666. It needs video to be set up,
// since the rate is read from OBS.
uint64_t FrameInterval() {
    obs_video_info video{};
    obs_get_video_info(&video);
    return static_cast<uint64_t>(1'000'000'000ull * video.fps_den / video.fps_num);
}

// The settings reference is dropped here, while the returned source reference belongs to the
// caller, who must release it.
obs_source_t* CreateSource(const char* id, const char* name, const std::string& json) {
    obs_data_t* settings = obs_data_create_from_json(json.c_str());
    obs_source_t* source = obs_source_create(id, name, settings, nullptr);
    obs_data_release(settings);
    return source;
}

// Runs on whichever thread logs. Text beyond 4095 characters is cut off.
void TestHost::LogHandler(int level, const char* format, va_list args, void* param) {
    auto* host = static_cast<TestHost*>(param);
    char line[4096];
    vsnprintf(line, sizeof line, format, args);
    if (host->options_.echo_log) {
        std::fprintf(stderr, "obs[%d]: %s\n", level, line);
    }
    // Both vectors grow under one lock, so log_levels_[i] stays the level of log_[i], which
    // ProblemsSince relies on.
    std::lock_guard lock(host->log_mutex_);
    host->log_.emplace_back(line);
    host->log_levels_.push_back(level);
}

TestHost::TestHost(const HostOptions& options) : options_(options) {
    base_set_log_handler(LogHandler, this);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw HostUnavailable("cannot open the X display (DISPLAY is not set or not running)");
    }
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    if (!obs_startup("en-US", nullptr, nullptr)) {
        throw HostUnavailable("obs_startup failed");
    }
    obs_video_info video{};
    video.graphics_module = "libobs-opengl";
    video.fps_num = options.fps_num;
    video.fps_den = options.fps_den;
    video.base_width = video.output_width = static_cast<uint32_t>(options.width);
    video.base_height = video.output_height = static_cast<uint32_t>(options.height);
    video.output_format = VIDEO_FORMAT_BGRA;
    video.gpu_conversion = true;
    video.colorspace = VIDEO_CS_SRGB;
    video.range = VIDEO_RANGE_FULL;
    video.scale_type = OBS_SCALE_BICUBIC;
    if (const int status = obs_reset_video(&video); status != OBS_VIDEO_SUCCESS) {
        obs_shutdown();
        throw HostUnavailable("obs_reset_video failed with " + std::to_string(status));
    }
    // The video clock (obs_get_video_frame_time) reads 0 until the graphics thread first runs,
    // which on a loaded machine may be well after obs_reset_video returns. A signal timed from
    // it then starts when the machine booted, its sound long stale for any frame to come (the
    // source rightly draws it flat), and every wait for frames returns at once.
    const auto clock_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (obs_get_video_frame_time() == 0) {
        if (std::chrono::steady_clock::now() > clock_deadline) {
            obs_shutdown();
            throw std::runtime_error("libobs's graphics thread started no video clock in 30 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    obs_audio_info audio{};
    audio.samples_per_sec = SignalRate;
    audio.speakers = SPEAKERS_STEREO;
    if (!obs_reset_audio(&audio)) {
        obs_shutdown();
        throw HostUnavailable("obs_reset_audio failed");
    }
    RegisterSources();
    scene_ = obs_scene_create("Test scene");
    obs_set_output_source(0, obs_scene_get_source(scene_));
    obs_add_raw_audio_callback(0, nullptr, MixedSound, this);
    if (options.read_output) {
        obs_add_raw_video_callback(nullptr, OutputFrame, this);
    }
    // Hotkeys are pressed by the tests through the routed callback.
    obs_hotkey_enable_callback_rerouting(true);
}

TestHost::~TestHost() {
    if (options_.read_output) {
        obs_remove_raw_video_callback(OutputFrame, this);
    }
    obs_remove_raw_audio_callback(0, MixedSound, this);
    obs_set_output_source(0, nullptr);
    obs_scene_release(scene_);
    obs_shutdown();
    base_set_log_handler(nullptr, nullptr);
}

bool TestHost::LoadModule(const std::string& path, const std::string& data_path) {
    obs_module_t* module = nullptr;
    const int status = obs_open_module(&module, path.c_str(), data_path.c_str());
    if (status != MODULE_SUCCESS) {
        // Goes through LogHandler into this host's log, so ProblemsSince reports it as well.
        blog(LOG_WARNING, "test host: obs_open_module(%s) answered %d", path.c_str(), status);
        return false;
    }
    // Opening only loads the library; this call runs the module's own load function, whose refusal
    // also makes the result false.
    return obs_init_module(module);
}

std::vector<std::string> TestHost::Log() const {
    std::lock_guard lock(log_mutex_);
    return log_;
}

std::vector<std::string> TestHost::LogLinesWith(const std::string& text) const {
    std::vector<std::string> lines;
    // Log() returns a copy, so the search runs without holding the lock.
    for (const std::string& line : Log()) {
        if (line.find(text) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Pass the size of Log() taken earlier to see only what came after it. An index at or past the end
// gives an empty list.
std::vector<std::string> TestHost::ProblemsSince(size_t first) const {
    std::lock_guard lock(log_mutex_);
    std::vector<std::string> lines;
    for (size_t i = first; i < log_.size(); ++i) {
        // In libobs a lower level is more severe, so this keeps warnings and errors and drops info
        // and debug lines.
        if (log_levels_[i] <= LOG_WARNING) {
            lines.push_back(log_[i]);
        }
    }
    return lines;
}

obs_sceneitem_t* TestHost::AddToScene(obs_source_t* source, float x, float y) {
    obs_sceneitem_t* item = obs_scene_add(scene_, source);
    vec2 position{};
    vec2_set(&position, x, y);
    obs_sceneitem_set_pos(item, &position);
    return item;
}

// Called by OBS for each output frame. The timestamp is recorded every time, but the pixels are
// copied only when NextOutputFrame has asked, which keeps the other frames cheap.
void TestHost::OutputFrame(void* param, video_data* frame) {
    auto* host = static_cast<TestHost*>(param);
    std::lock_guard lock(host->frame_mutex_);
    ++host->frames_out_;
    host->newest_timestamp_ = frame->timestamp;
    if (host->want_frame_) {
        host->last_frame_ = CopyPicture(frame->data[0], frame->linesize[0], host->options_.width,
                                        host->options_.height);
        host->last_timestamp_ = frame->timestamp;
        host->want_frame_ = false;
    }
    // Wakes both kinds of waiter, WaitUntil and NextOutputFrame; each rechecks its own condition.
    host->frame_ready_.notify_all();
}

void TestHost::MixedSound(void* param, size_t /*mix*/, audio_data* data) {
    auto* host = static_cast<TestHost*>(param);
    std::lock_guard lock(host->sound_mutex_);
    const auto* upper = reinterpret_cast<const float*>(data->data[0]);
    const auto* lower = reinterpret_cast<const float*>(data->data[1]);
    host->sound_blocks_.emplace_back(
        data->timestamp, host->sound_first_ + static_cast<int64_t>(host->sound_upper_.size()));
    host->sound_upper_.insert(host->sound_upper_.end(), upper, upper + data->frames);
    host->sound_lower_.insert(host->sound_lower_.end(), lower, lower + data->frames);
    // The last 10 s.
    while (host->sound_upper_.size() > 10 * static_cast<size_t>(SignalRate)) {
        const auto drop = static_cast<size_t>(host->sound_blocks_[1].second - host->sound_first_);
        host->sound_upper_.erase(host->sound_upper_.begin(), host->sound_upper_.begin() + drop);
        host->sound_lower_.erase(host->sound_lower_.begin(), host->sound_lower_.begin() + drop);
        host->sound_first_ += static_cast<int64_t>(drop);
        host->sound_blocks_.pop_front();
    }
    host->sound_ready_.notify_all();
}

TestHost::HeardSamples TestHost::HeardBefore(uint64_t time_ns, int shift) {
    std::unique_lock lock(sound_mutex_);
    // Mixed past time_ns: a block after the one holding it.
    if (!sound_ready_.wait_for(lock, std::chrono::seconds(30), [&] {
            return !sound_blocks_.empty() && sound_blocks_.back().first > time_ns + 25'000'000;
        })) {
        throw std::runtime_error("libobs mixed no sound up to the time waited for (" +
                                 std::to_string(time_ns) + "; mixed up to " +
                                 (sound_blocks_.empty()
                                      ? std::string("nothing")
                                      : std::to_string(sound_blocks_.back().first)) +
                                 ")");
    }
    // The block that holds time_ns, and the first of its samples not before it.
    size_t block = sound_blocks_.size() - 1;
    while (block > 0 && sound_blocks_[block].first > time_ns) {
        --block;
    }
    const auto [start, number] = sound_blocks_[block];
    const uint64_t scaled = (time_ns > start ? time_ns - start : 0) * SignalRate;
    const int64_t end = number + static_cast<int64_t>((scaled + 999'999'999) / 1'000'000'000) +
                        shift - sound_first_;
    if (end < host::RecordSamples || end > static_cast<int64_t>(sound_upper_.size())) {
        throw std::runtime_error("the sound mixed no longer holds the time asked for");
    }
    HeardSamples heard;
    heard.upper.assign(sound_upper_.begin() + (end - host::RecordSamples),
                       sound_upper_.begin() + end);
    heard.lower.assign(sound_lower_.begin() + (end - host::RecordSamples),
                       sound_lower_.begin() + end);
    return heard;
}

void TestHost::WaitFrames(int frames) {
    // Frames rendered from now on: the program output hands a frame on a few frames after it
    // was rendered (the download from the GPU is deferred), under its output time.
    WaitUntil(obs_get_video_frame_time() +
              static_cast<uint64_t>(frames + OutputDelayFrames) * FrameInterval());
}

// Returns at once if the time has already been reached. With read_output it waits for a frame
// delivered to OutputFrame, otherwise for the render clock alone.
void TestHost::WaitUntil(uint64_t time_ns) {
    if (!options_.read_output) {
        while (obs_get_video_frame_time() < time_ns) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return;
    }
    std::unique_lock lock(frame_mutex_);
    if (!frame_ready_.wait_for(lock, std::chrono::seconds(30),
                               [&] { return newest_timestamp_ >= time_ns; })) {
        throw std::runtime_error("the program output reached no frame of the time waited for");
    }
}

Picture TestHost::NextOutputFrame(uint64_t* timestamp) {
    std::unique_lock lock(frame_mutex_);
    want_frame_ = true;
    if (!frame_ready_.wait_for(lock, std::chrono::seconds(30), [&] { return !want_frame_; })) {
        throw std::runtime_error("the program output sent no frame for 30 s");
    }
    if (timestamp != nullptr) {
        *timestamp = last_timestamp_;
    }
    Picture picture = last_frame_;
    picture.time_ns = last_timestamp_;
    return picture;
}

Picture TestHost::RenderSource(obs_source_t* source, int width, int height) {
    // The graphics thread moves the video clock on outside the graphics context: a render that
    // saw it move is done again, so the source surely drew at the time read.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const uint64_t before = obs_get_video_frame_time();
        Picture picture = RenderOnce(source, width, height);
        if (obs_get_video_frame_time() == before) {
            picture.time_ns = before;
            return picture;
        }
    }
    throw std::runtime_error("the video clock moved during each of 10 renders of a source");
}

Picture TestHost::RenderOnce(obs_source_t* source, int width, int height) {
    Picture picture;
    obs_enter_graphics();
    gs_texrender_t* render = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
    gs_stagesurf_t* stage = gs_stagesurface_create(static_cast<uint32_t>(width),
                                                   static_cast<uint32_t>(height), GS_BGRA);
    if (gs_texrender_begin(render, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        gs_ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -100.0f,
                 100.0f);
        gs_blend_state_push();
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
        obs_source_video_render(source);
        gs_blend_state_pop();
        gs_texrender_end(render);
        gs_stage_texture(stage, gs_texrender_get_texture(render));
        uint8_t* data = nullptr;
        uint32_t linesize = 0;
        if (gs_stagesurface_map(stage, &data, &linesize)) {
            picture = CopyPicture(data, linesize, width, height);
            gs_stagesurface_unmap(stage);
        }
    }
    gs_stagesurface_destroy(stage);
    gs_texrender_destroy(render);
    obs_leave_graphics();
    if (picture.pixels.empty()) {
        throw std::runtime_error("the source's texture render could not be read back");
    }
    return picture;
}

} // namespace lumora::obs_test
