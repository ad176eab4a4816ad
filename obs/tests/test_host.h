// A headless OBS Studio of the tests' own: libobs under a private X server with Mesa's
// software OpenGL, no Qt. It starts OBS as the program does on Linux (the X11/EGL platform and
// the display set before obs_startup, the OpenGL graphics module, BGRA output), registers two
// sources of its own (a picture and a known sound with exact timestamps), loads a module file
// and reads the picture back both ways: the program output through a raw video callback and one
// source alone through a texture render and a stage surface.
#pragma once

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora::obs_test {

// libobs could not start here: no X display, no OpenGL, no video.
struct HostUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Pixels as OBS's BGRA bytes read them into little-endian words: 0xAARRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // The video frame time it was rendered at (the program output's frame carries it).
    uint64_t time_ns = 0;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The ids of the host's own sources.
inline constexpr const char* PatternSourceId = "lumora_test_pattern";
inline constexpr const char* SignalSourceId = "lumora_test_signal";

// The sound of the signal source: 48 kHz stereo, planar float, sent ahead of time in blocks of
// the sizes real sources send (SignalBlocks in turn: a media file's 1,024 and 1,152, a FLAC's
// 4,096, and odd ones as a capture's), each stamped with the first whole nanosecond not before its
// first sample's time (a clock in nanoseconds cannot stamp 1/48000 s exactly), so that a frame on
// the video's grid ends its record exactly at its time.
inline constexpr int SignalRate = 48000;
inline constexpr int SignalBlocks[] = {1024, 4096, 1152, 441, 2999, 480, 1};
// Each channel repeats every SignalPeriod samples: 22.9 ms, not a whole number of frames at any
// usual rate, so each frame on the grid sees other samples than the frame before it.
inline constexpr int SignalPeriod = 1100;
// Channel 0 also drifts by a slow sine of SignalDrift samples (10 s), too small to move a byte
// often, but enough that no stretch of the signal within 10 s repeats another exactly: what
// libobs mixed is found once among the samples a source holds.
inline constexpr int SignalDrift = 480'007;
// The signal source's settings: "timeline": "media" stamps its sound as a media source does, on
// the song's timeline from 0 at its first block, which libobs times from its arrival, and sends
// the rest ahead of that time (by default it stamps OBS's own clock, as a capture does).
// SignalRestart starts the song again from 0, its timeline with it (a loop, a restart); SignalSeek
// jumps the song ahead or back, its timeline with it; SignalPause stops its sound for a while,
// after which the song goes on where it stopped and its timeline goes on with the wall clock, as
// a media player's does. After a jump the source sends 10 ms of sound, then nothing for 60 ms (a
// player's decoder refilling), then runs ahead again.
void SignalRestart(obs_source_t* signal);
void SignalSeek(obs_source_t* signal, int64_t by_ns);
void SignalPause(obs_source_t* signal, uint64_t pause_ns);
// Where libobs put the signal's first sample on OBS's clock: the source's "start" setting, or
// with "timeline": "media" where libobs timed its first block when it came (waited for, at most
// 5 s). Sample i lies at the first whole nanosecond not before start + i / SignalRate.
uint64_t SignalStartOf(obs_source_t* signal);

// How many frames after its render a frame leaves the program output, at most (libobs downloads
// a frame from the GPU a few frames later, under its render's time), with
// room for a loaded machine.
inline constexpr int OutputDelayFrames = 6;
// Sample i of channel 0 (upper) or 1 (lower): a shape with no symmetry, so that a record taken a
// sample early or late draws other rows.
float SignalSample(int channel, int64_t i);

// The pattern source's pixel at (x, y) of a width x height picture: four coloured quadrants with
// a diagonal ramp, opaque.
uint32_t PatternPixel(int x, int y, int width, int height);

struct HostOptions {
    int width = 320;
    int height = 180;
    uint32_t fps_num = 50;
    uint32_t fps_den = 1;
    // Every OBS log line goes to stderr as well as into the host's log.
    bool echo_log = true;
    // The program output read through a raw video callback (which makes OBS download every
    // frame); off for the benchmark, which needs no picture.
    bool read_output = true;
};

class TestHost {
  public:
    // Starts libobs on the X display named by DISPLAY; throws HostUnavailable with one line when
    // it cannot.
    explicit TestHost(const HostOptions& options);
    // obs_shutdown with whatever is still live.
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const HostOptions& Options() const { return options_; }

    // obs_open_module and obs_init_module on a module file and its data folder; false (after the
    // module's own log lines) when it does not load.
    bool LoadModule(const std::string& path, const std::string& data_path);

    // The lines OBS logged so far, and those that contain text.
    std::vector<std::string> Log() const;
    std::vector<std::string> LogLinesWith(const std::string& text) const;
    // The warnings and errors logged from line first on.
    std::vector<std::string> ProblemsSince(size_t first) const;

    // A scene that is the program output (channel 0); sources are added to it at (x, y).
    obs_scene_t* Scene() const { return scene_; }
    obs_sceneitem_t* AddToScene(obs_source_t* source, float x = 0, float y = 0);

    // The signal source's start: block 0's timestamp lies on a frame of the video's grid, so
    // frame times are exact multiples of the frame's samples after it.
    uint64_t SignalStart() const { return signal_start_; }

    // Waits until the program output shows frames frames rendered after this call.
    void WaitFrames(int frames);
    // Waits until the program output shows a frame rendered at time_ns or later.
    void WaitUntil(uint64_t time_ns);
    // The next program output frame (raw video callback, BGRA), and its timestamp.
    Picture NextOutputFrame(uint64_t* timestamp = nullptr);
    // What viewers hear: the last RecordSamples samples of the program's sound (mix 0, as libobs
    // hands it to outputs) whose times lie before time_ns, then moved by shift samples; it waits
    // until the sound has been mixed up to there.
    struct HeardSamples {
        std::vector<float> upper;
        std::vector<float> lower;
    };
    HeardSamples HeardBefore(uint64_t time_ns, int shift);

    // The source alone rendered into a texture of width x height and read back through a stage
    // surface, in the graphics context (transparent where the source draws nothing), with the
    // video frame time it was drawn at.
    Picture RenderSource(obs_source_t* source, int width, int height);

  private:
    Picture RenderOnce(obs_source_t* source, int width, int height);
    static void LogHandler(int level, const char* format, va_list args, void* param);
    static void OutputFrame(void* param, struct video_data* frame);
    static void MixedSound(void* param, size_t mix, struct audio_data* data);

    HostOptions options_;
    mutable std::mutex log_mutex_;
    std::vector<std::string> log_;
    std::vector<int> log_levels_;
    obs_scene_t* scene_ = nullptr;
    uint64_t signal_start_ = 0;

    std::mutex frame_mutex_;
    std::condition_variable frame_ready_;
    uint64_t frames_out_ = 0;
    uint64_t newest_timestamp_ = 0;
    bool want_frame_ = false;
    Picture last_frame_;
    uint64_t last_timestamp_ = 0;

    // The program's sound of the last seconds: its samples from the one numbered sound_first_
    // on, and the time and number of each block's first sample.
    std::mutex sound_mutex_;
    std::condition_variable sound_ready_;
    int64_t sound_first_ = 0;
    std::deque<float> sound_upper_;
    std::deque<float> sound_lower_;
    std::deque<std::pair<uint64_t, int64_t>> sound_blocks_;
};

// The time between two frames of the running video, in nanoseconds.
uint64_t FrameInterval();

// Creates a source through obs_source_create with settings as JSON ("{}" for none); the caller
// releases it.
obs_source_t* CreateSource(const char* id, const char* name, const std::string& json);

} // namespace lumora::obs_test
