/*
 * Runs the play loop on one thread: each turn waits for the pacer, looks for an interrupt and for
 * events, checks the sound, refits the layout, then draws and presents. One steady-clock reading
 * decides both whether the sound has ended and which samples the frame reads. Draw leaves the
 * picture in buffer_ and the samples' place in samples_, from which Present composes, traces and
 * times the frame. The layout must be set before the first draw, because it sizes buffer_.
 */
#include "player/player.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/host_error.h"
#include "base/interrupt.h"
#include "frame/frame_buffer.h"
#include "frame/frame_driver.h"
#include "player/frame_pacer.h"
#include "player/key_actions.h"
#include "player/overlay_text.h"
#include "player/screenshot.h"
#include "sound/steady_clock.h"

namespace lumora::host {

namespace {

constexpr double FallbackRate = 60;
constexpr int PausedWaitMs = 100; // while paused, look at the keys and the window this often
constexpr int32_t OverlayMargin = 8;

// Counts the CPU time of the whole process, so work on other threads, such as sound, is included.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// How far the frame's samples stray from silence, as the plug-in reads them (the first 256).
int Peak(const HostSampleRecord& record, SampleMapping mapping) {
    int peak = 0;
    for (const auto& channel : record.Samples) {
        for (size_t i = 0; i < 256; ++i) {
            // Under Offset silence is 128, so a byte of 0 gives -128; otherwise the byte is read
            // as signed and 255 gives -1. The level is an int so that the absolute value of -128
            // fits.
            const int level = mapping == SampleMapping::Offset
                                  ? channel[i] - 128
                                  : static_cast<int>(static_cast<int8_t>(channel[i]));
            peak = std::max(peak, std::abs(level));
        }
    }
    return peak;
}

// Overlay text grows with the display (two output pixels per font pixel, more on big outputs)
// as far as the box still fits the width.
int32_t TextScale(PixelSize output, const OverlayImage& box) {
    // An output 1080 high wants scale 3; a box 480 wide in 1920 fits (1920 - 16) / 480 = 3 times.
    // In a very narrow window fits can reach 0 or less, so the result is held at 1 and the box may
    // run past the edge.
    const int32_t wanted = std::max(2, output.height / 360);
    const int32_t fits = (output.width - 2 * OverlayMargin) / std::max(box.width, 1);
    return std::max(1, std::min(wanted, fits));
}

class Player {
  public:
    // The arguments are kept as references and must outlive the player. The offset is rounded to
    // whole samples: 20 ms at 44100 a second is 882. A cap makes the pacer sleep even when the
    // window has vsync.
    Player(const PluginDescriptor& plugin, SoundFeed& sound, PlayerWindow& window,
           const PlayerSettings& settings, FrameTrace& trace, const PlayerNotice& notice)
        : sound_(sound), window_(window), settings_(settings), trace_(trace), notice_(notice),
          driver_(plugin, settings.mapping), trail_(settings.trail),
          offset_(std::llround(settings.av_offset_ms * sound.SampleRate() / 1000.0)),
          pacer_(Rate(settings, window), !window.HasVsync() || settings.fps_cap.has_value()) {}

    PlayerOutcome Run();

  private:
    // Static because it runs in the initialiser list, before the player is complete. A cap wins
    // over the display's rate.
    static double Rate(const PlayerSettings& settings, const PlayerWindow& window) {
        if (settings.fps_cap) {
            return *settings.fps_cap;
        }
        const int refresh = window.RefreshRate();
        return refresh > 0 ? refresh : FallbackRate;
    }

    bool HandleEvents(); // false: quit
    void Apply(Action action);
    bool UpdateLayout(); // true: the picture changed size
    void Draw(double now, bool same_samples);
    void Present(bool drew);
    void TraceBlocks();
    int32_t Pitch() const { return BufferPitch(layout_.picture.width); }

    SoundFeed& sound_;
    PlayerWindow& window_;
    const PlayerSettings& settings_;
    FrameTrace& trace_;
    const PlayerNotice& notice_;

    FrameDriver driver_;
    FrameTrail trail_;
    int64_t offset_; // the A/V offset in samples
    FramePacer pacer_;
    PictureLayout layout_;
    std::vector<LumoraPixel> buffer_;
    // Kept between frames, so that a redraw during a pause shows the same sound.
    std::array<float, RecordSamples> upper_{};
    std::array<float, RecordSamples> lower_{};
    FrameWindow samples_;
    ProgrammeFrame drawn_{Programme::Cycling, 0};
    // Counts every draw, including redraws after a resize during a pause.
    int64_t frames_ = 0;
    bool paused_ = false;
    bool info_ = false;
    bool help_ = false;
    bool quit_ = false;
    double started_ = 0;
    // When the frame's samples were taken; a redraw during a pause leaves it unchanged.
    double drawn_at_ = 0;
    double delay_sum_ = 0;
    double delay_max_ = 0;
    int64_t delays_ = 0;
};

PlayerOutcome Player::Run() {
    PlayerOutcome outcome;
    driver_.Start();
    // buffer_ is still empty, so this call always allocates it, before a key can ask for a
    // screenshot.
    UpdateLayout();
    trace_.Start(sound_.SampleRate(), sound_.BlockSamples(), settings_.first, settings_.end,
                 settings_.capture, window_.PresenterName());
    // Asked for before the sound starts, so that the first callback is recorded too.
    if (trace_.WantsFrames()) {
        sound_.KeepBlocks();
    }
    sound_.Start();
    started_ = SteadySeconds();
    // Read after the setup, so that its cost is not charged to the frames.
    const double cpu_start = ProcessCpuSeconds();
    while (true) {
        pacer_.Wait();
        // Wait returns early on a signal, so the check comes straight after it.
        if (InterruptRequested()) {
            outcome.end = PlayerEnd::Interrupted;
            break;
        }
        if (!HandleEvents()) {
            outcome.end = PlayerEnd::Quit;
            break;
        }
        // Taken after the events, so a seek or pause from this turn already counts.
        const double now = SteadySeconds();
        sound_.CheckHealthy(now);
        if (sound_.Ended(now)) {
            outcome.end = PlayerEnd::Finished;
            break;
        }
        const bool resized = UpdateLayout();
        // A resize clears the buffer, so the picture must be drawn again even while paused.
        const bool draw = !paused_ || resized;
        if (draw) {
            Draw(now, paused_);
        }
        // Runs while paused too, so that an overlay switched on or off still shows.
        Present(draw);
        if (paused_) {
            // The null event leaves what arrives in the queue for HandleEvents; a key therefore
            // ends the wait at once.
            SDL_WaitEventTimeout(nullptr, PausedWaitMs);
        }
    }
    PlayFigures& f = outcome.figures;
    f.frames = frames_;
    f.dropped = pacer_.Dropped();
    f.cpu_ms_per_frame =
        frames_ > 0 ? (ProcessCpuSeconds() - cpu_start) * 1000.0 / static_cast<double>(frames_) : 0;
    f.delay_ms_mean = delays_ > 0 ? delay_sum_ * 1000.0 / static_cast<double>(delays_) : 0;
    f.delay_ms_max = delay_max_ * 1000.0;
    f.longest_frame_ms = pacer_.LongestFrame() * 1000.0;
    f.latest_wake_ms = pacer_.LatestWake() * 1000.0;
    f.rate = pacer_.Rate();
    f.paced = pacer_.Paced();
    // Writes the callbacks that came after the last frame line, ahead of the summary.
    TraceBlocks();
    trace_.Summary(f);
    return outcome;
}

bool Player::HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return false;
            }
            break;
        case SDL_KEYDOWN:
            Apply(ActionForKey(event.key));
            break;
        case SDL_MOUSEBUTTONDOWN:
            Apply(ActionForClick(event.button));
            break;
        default:
            break;
        }
    }
    // Quit from a key takes effect only once the queue is empty, unlike a closed window, which
    // returns at once.
    return !quit_;
}

void Player::Apply(Action action) {
    switch (action) {
    case Action::None:
        return;
    case Action::ToggleMode:
        if (!driver_.CanToggle()) {
            notice_(settings_.no_toggle, true);
            return;
        }
        driver_.Toggle();
        trace_.Event("toggle");
        return;
    case Action::ResetShow:
        driver_.Start();
        trace_.Event("reset");
        return;
    case Action::TrailClear:
    case Action::TrailKeep:
    case Action::TrailFade:
        trail_.Set(action == Action::TrailClear  ? Trail::Clear
                   : action == Action::TrailKeep ? Trail::Keep
                                                 : Trail::Fade);
        trace_.Event("trail " + std::string(TrailName(trail_.Kind())));
        return;
    case Action::Fullscreen:
        window_.SetFullscreen(!window_.Fullscreen());
        // Asks the window again, so the trace holds the state reached rather than the one
        // requested.
        trace_.Event(window_.Fullscreen() ? "fullscreen 1" : "fullscreen 0");
        return;
    case Action::SeekBack:
    case Action::SeekForward: {
        const double by = action == Action::SeekBack ? -SeekSeconds : SeekSeconds;
        sound_.SeekBy(by);
        trace_.Event("seek " + std::to_string(static_cast<int>(by)));
        return;
    }
    case Action::Pause:
        paused_ = !paused_;
        sound_.SetPaused(paused_);
        // Presents are not reported to the pacer during a pause, so without the restart the whole
        // pause would look like one long gap.
        if (!paused_) {
            pacer_.Restart();
        }
        trace_.Event(paused_ ? "pause" : "resume");
        return;
    case Action::Screenshot:
        // Saves the last drawn picture without overlays, which are composed only in the window. A
        // HostError becomes a notice and the show goes on.
        try {
            const auto name =
                WriteScreenshot(settings_.screenshot_dir, buffer_.data(), Pitch(), layout_.picture);
            notice_("screenshot " + name.string(), false);
            trace_.Event("shot " + name.filename().string());
        } catch (const HostError& e) {
            notice_(std::string("cannot write a screenshot: ") + e.what(), true);
        }
        return;
    case Action::Info:
        info_ = !info_;
        return;
    case Action::Help:
        help_ = !help_;
        return;
    case Action::Quit:
        quit_ = true;
        return;
    }
}

bool Player::UpdateLayout() {
    const PictureLayout next = LayOut(window_.OutputSize(), settings_.picture);
    if (!buffer_.empty() && next == layout_) {
        return false;
    }
    // With a fixed picture of 320x200, going from 800x600 to 1000x700 changes the scale from 2 to
    // 3 but not the picture, so the buffer and the trail are kept.
    const bool new_picture = buffer_.empty() || !(next.picture == layout_.picture);
    layout_ = next;
    if (new_picture) {
        // Pitch() reads layout_, which must therefore be replaced first.
        buffer_.assign(static_cast<size_t>(Pitch()) * static_cast<size_t>(layout_.picture.height),
                       0);
        trail_.Restart();
    }
    trace_.Layout(layout_);
    return new_picture;
}

void Player::Draw(double now, bool same_samples) {
    // The first frame reads samples even when paused, since there are none yet to reuse.
    if (!same_samples || frames_ == 0) {
        drawn_at_ = now;
        samples_ = sound_.Read(now, offset_, upper_, lower_);
    }
    drawn_ = driver_.Draw(trail_, upper_, lower_, buffer_, layout_.picture.width,
                          layout_.picture.height);
    ++frames_;
}

void Player::Present(bool drew) {
    window_.ComposePicture(buffer_.data(), Pitch(), layout_);
    // Traced after the picture is composed and before the overlays, so that they do not alter the
    // digest.
    if (drew && trace_.WantsFrames()) {
        TraceBlocks();
        trace_.Frame(frames_, drawn_at_ - started_, samples_,
                     Peak(driver_.Record(), settings_.mapping), window_.ReadPicture(layout_));
    }
    if (info_ || help_) {
        std::vector<std::string> lines;
        if (info_) {
            lines.push_back(InfoLine({drawn_, pacer_.MeasuredRate(), pacer_.Dropped(),
                                      settings_.av_offset_ms, trail_.Kind(), paused_}));
        }
        if (help_) {
            const std::vector<std::string> keys = KeyHelpLines();
            lines.insert(lines.end(), keys.begin(), keys.end());
        }
        const OverlayImage box = TextBox(lines);
        window_.ComposeOverlay(box, TextScale(layout_.output, box), OverlayMargin, OverlayMargin);
    }
    window_.Show();
    // Read once Show returns, so with vsync the wait for the display is part of the delay.
    const double shown = SteadySeconds();
    if (!paused_) {
        pacer_.Presented(shown);
    }
    // The delay from a sample heard to its frame shown, once the sound and the frames run.
    if (drew && !paused_ && samples_.running && pacer_.Steady()) {
        // A sample heard at 10.000 s whose frame is shown at 10.012 s adds 0.012. The maximum
        // starts at 0, so negative delays lower the mean but never show in it.
        const double delay = shown - sound_.TimeOf(samples_.position);
        delay_sum_ += delay;
        delay_max_ = std::max(delay_max_, delay);
        ++delays_;
    }
}

// The callbacks since the last frame line, before the next (their frames were taken after them).
void Player::TraceBlocks() {
    if (trace_.WantsFrames()) {
        for (const AudioBlock& block : sound_.TakeBlocks()) {
            trace_.Audio(block);
        }
    }
}

} // namespace

PlayerOutcome RunPlayer(const PluginDescriptor& plugin, SoundFeed& sound, PlayerWindow& window,
                        const PlayerSettings& settings, FrameTrace& trace,
                        const PlayerNotice& notice) {
    Player player(plugin, sound, window, settings, trace, notice);
    return player.Run();
}

} // namespace lumora::host
