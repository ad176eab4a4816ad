// lumora play: load the module and open the song before anything shows, then the display, the
// sound device and the window, in that order, so that a failure leaves no window and no sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "audio/audio_file.h"
#include "audio/demo_signal.h"
#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/message_line.h"
#include "base/report.h"
#include "commands/commands.h"
#include "module/module_loader.h"
#include "player/frame_trace.h"
#include "player/player.h"
#include "player/player_window.h"
#include "player/sdl_video.h"
#include "sound/capture.h"
#include "sound/default_monitor.h"
#include "sound/playback.h"
#include "sound/sdl_session.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<AudioSource> OpenSong(const PlayOptions& play) {
    return play.audio.empty() ? MakeDemoSignal() : OpenAudioFile(play.audio);
}

PlaySpan SpanOf(const PlayOptions& play, const AudioSource& song) {
    const int rate = song.SampleRate();
    PlaySpan span;
    span.first = StartSample(song, play.start);
    const int64_t wanted =
        play.duration ? span.first + static_cast<int64_t>(std::llround(*play.duration * rate))
                      : song.Length();
    span.end = std::min(wanted, song.Length());
    if (span.end <= span.first) {
        throw HostError("nothing to play: --start and --duration leave less than one sample of "
                        "the song");
    }
    span.loop = play.loop;
    return span;
}

// The capture device by the name SDL opens it by: the default output's monitor when none is
// given, the default input (empty) for "mic".
std::string CaptureDeviceName(const PlayOptions& play) {
    if (play.capture.empty()) {
        try {
            return DefaultOutputMonitor().description;
        } catch (const HostError& e) {
            throw HostError(std::string("cannot find the default output's monitor: ") + e.what() +
                            "; name a source from `lumora devices`, or use --capture mic");
        }
    }
    return play.capture == CaptureMic ? std::string() : play.capture;
}

std::string Title(const PluginDescriptor& plugin, const PlayOptions& play, const SoundFeed& sound) {
    std::string title = plugin.DisplayName != nullptr ? plugin.DisplayName : "Lumora";
    if (play.source == PlaySource::Capture) {
        return title + " - capture: " + sound.DeviceName();
    }
    return title + " - " +
           (play.audio.empty() ? std::string("demo signal")
                               : fs::path(play.audio).filename().string());
}

// The hidden record of a play for tests and benchmarks (player/frame_trace.h).
FrameTrace OpenTrace() {
    if (const char* path = std::getenv("LUMORA_PLAY_TRACE"); path != nullptr && *path != '\0') {
        return FrameTrace(path, true);
    }
    if (const char* path = std::getenv("LUMORA_PLAY_STATS"); path != nullptr && *path != '\0') {
        return FrameTrace(path, false);
    }
    return FrameTrace({}, false);
}

// A screenshot's name on stdout; a problem met while playing on stderr, like every other.
void ShowNotice(const std::string& text, bool problem) {
    if (problem) {
        PrintProblem(text);
        return;
    }
    std::printf("%s\n", MessageLine(text).c_str());
    std::fflush(stdout);
}

} // namespace

int RunPlayCommand(const PlayOptions& play) {
    const PluginModule module(PluginPath(play.plugin));
    module.RequireEntryPoints(false);
    const bool capture = play.source == PlaySource::Capture;
    // SDL first, while this is the only thread: its start may fork a helper (a session bus
    // launched on demand), and a child forked while other threads allocate can deadlock.
    const SdlVideo video;
    const SdlAudio audio(capture);
    std::unique_ptr<AudioSource> heard;
    std::unique_ptr<AudioSource> shown;
    PlaySpan span;
    if (!capture) {
        heard = OpenSong(play);
        shown = OpenSong(play);
        span = SpanOf(play, *heard);
    }

    std::unique_ptr<SoundFeed> sound;
    if (capture) {
        sound = std::make_unique<Capture>(CaptureDeviceName(play), play.duration);
        std::printf("capturing %s\n", sound->DeviceName().c_str());
    } else {
        sound = std::make_unique<Playback>(std::move(heard), std::move(shown), span);
    }
    std::fflush(stdout);

    std::optional<PixelSize> picture;
    if (play.width && play.height) {
        picture = PixelSize{*play.width, *play.height};
    }
    PlayerWindow window(
        {Title(module.Descriptor(), play, *sound), InitialWindowSize(picture), play.fullscreen});
    PlayerSettings settings;
    settings.picture = picture;
    if (play.fps) {
        settings.fps_cap = play.fps->Value();
    }
    settings.av_offset_ms = play.av_offset_ms;
    settings.trail = play.trail;
    settings.mapping = play.mapping;
    settings.first = span.first;
    settings.end = span.end;
    settings.capture = capture;
    if (module.Descriptor().ToggleMode == nullptr) {
        settings.no_toggle = module.MissingEntryPoint("ToggleMode");
    }
    FrameTrace trace = OpenTrace();
    const PlayerOutcome outcome =
        RunPlayer(module.Descriptor(), *sound, window, settings, trace, ShowNotice);
    std::printf("%lld frames shown, %lld dropped\n", static_cast<long long>(outcome.figures.frames),
                static_cast<long long>(outcome.figures.dropped));
    if (outcome.end == PlayerEnd::Interrupted) {
        std::fflush(stdout);
        throw Interrupted("interrupted");
    }
    return ExitSuccess;
}

} // namespace lumora::host
