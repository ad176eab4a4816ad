#include "stream/stream_session.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "base/host_error.h"
#include "base/interrupt.h"
#include "compose/backdrop.h"
#include "compose/composed_sink.h"
#include "frame/frame_buffer.h"
#include "frame/frame_driver.h"
#include "frame/trail.h"
#include "stream/live_encoder.h"
#include "stream/live_output.h"
#include "stream/session_sound.h"

namespace lumora::host {

namespace {

using Clock = std::chrono::steady_clock;

// The lateness rule: a frame due this long ago is not drawn, and its sound goes out all the same.
// The show's clock is the sound's, and sound that stops or stutters is heard at once where a
// missing frame is hardly seen, so when the machine falls behind the picture gives way: a
// moment's hiccup (a busy machine, a slow write) is caught up by drawing the next frames at once,
// a machine too slow for the show drops frames, counted in the figures.
constexpr double LatestFrame = 0.5; // seconds

// The encoder as the end of the picture's chain; the next frame is a key frame when asked.
class EncodedFrames final : public FrameSink {
  public:
    explicit EncodedFrames(LiveEncoder& encoder) : encoder_(encoder) {}
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override {
        encoder_.EncodeFrame(index, picture, changes, key_);
        // One request makes one key frame. A request made while frames are being dropped stays set
        // until the next frame that is drawn.
        key_ = false;
    }
    // Nothing to do here: the encoder also carries the sound, and RunStreamSession flushes it
    // after the loop.
    void Finish() override {}
    bool UsesChanges() const override { return true; }
    void AskKeyFrame() { key_ = true; }

  private:
    LiveEncoder& encoder_;
    bool key_ = false;
};

// The backdrop for a song: --title auto and --artist auto become its tags.
Backdrop SongBackdrop(const LookOptions& look, const SongMark& song, int32_t width,
                      int32_t height) {
    // Works on a copy, so the auto setting survives in the session's options and is resolved
    // afresh for the next mark.
    LookOptions shown = look;
    if (shown.title == AutoText) {
        shown.title = song.tags.title;
    }
    if (shown.artist == AutoText) {
        shown.artist = song.tags.artist;
    }
    return MakeBackdrop(shown, shown.background == Background::Cover ? song.cover : "", width,
                        height);
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The show's first frame and its first sample: 0, or as far in as the tests' clock start puts
// it.
int64_t FirstFrameOf(const StreamSettings& session) {
    return static_cast<int64_t>(std::floor(session.output.clock_start * session.fps.Value()));
}

int64_t FirstSampleOf(const StreamSettings& session) {
    return FrameFirstSample(FirstFrameOf(session), session.sample_rate, session.fps);
}

// The encoders' set-up for the session's picture (drawn size times its scale) and sound.
LiveSettings EncoderSettingsOf(const StreamSettings& session) {
    LiveSettings settings;
    settings.width = session.width * session.scale;
    settings.height = session.height * session.scale;
    settings.fps = session.fps;
    settings.bitrate = session.bitrate;
    settings.keyframe_frames = std::max(
        1, static_cast<int>(std::lround(session.output.keyframe_interval * session.fps.Value())));
    settings.preset = session.preset;
    settings.sample_rate = session.sample_rate;
    settings.first_sample = FirstSampleOf(session);
    return settings;
}

// The show's picture: the module's show and its trail, two buffers drawn in turn (the one drawn
// before is what the trail keeps), and the chain to the encoder, through the song's backdrop
// when the look asks for one.
class ShowPicture {
  public:
    ShowPicture(const PluginDescriptor& plugin, const StreamSettings& session, LiveEncoder& encoder)
        : session_(session), empty_(session.look.Any() ? EmptyPixel : 0),
          sink_(Chain(encoder, session.look.Any())), driver_(plugin, session.mapping),
          trail_(session.trail, empty_, sink_->UsesChanges()) {
        driver_.Start();
        const size_t buffer_size =
            static_cast<size_t>(BufferPitch(session.width)) * static_cast<size_t>(session.height);
        for (std::vector<LumoraPixel>& buffer : buffers_) {
            buffer.assign(buffer_size, empty_);
        }
    }

    // The backdrop of the song or title that shows from now on. A picture that cannot be made
    // is reported, and the song shows over the plain backdrop.
    void ShowSong(const SongMark& mark, StreamReport& report) {
        if (composed_ == nullptr) {
            return;
        }
        const int32_t width = session_.width * session_.scale;
        const int32_t height = session_.height * session_.scale;
        try {
            composed_->SetBackdrop(SongBackdrop(session_.look, mark, width, height));
        } catch (const HostError& e) {
            report.Skipped(mark.input, std::string("its picture: ") + e.what());
            composed_->SetBackdrop(SongBackdrop(LookOptions{}, mark, width, height));
        }
    }

    void AskKeyFrame() { encoded_->AskKeyFrame(); }

    // Frame k, drawn from the session's sound from sample first on and handed to the encoder.
    void Draw(int64_t k, const SessionSound& sound, int64_t first) {
        const int32_t width = session_.width;
        const int32_t height = session_.height;
        std::vector<LumoraPixel>& buffer = buffers_[next_buffer_];
        next_buffer_ ^= 1;
        sound.Read(first, left_, right_);
        driver_.Draw(trail_,
                     previous_ != nullptr ? std::span<const LumoraPixel>(*previous_)
                                          : std::span<const LumoraPixel>(),
                     buffer, left_, right_, width, height);
        HandOut(trail_, buffer, driver_.Marks(width, height), true,
                [&](const PictureChanges* changes) {
                    sink_->Write(k,
                                 PictureView{buffer.data(), width, height, BufferPitch(width),
                                             session_.scale},
                                 changes);
                });
        previous_ = &buffer;
    }

  private:
    // The encoder, under a backdrop when laid is true.
    std::unique_ptr<FrameSink> Chain(LiveEncoder& encoder, bool laid) {
        auto frames = std::make_unique<EncodedFrames>(encoder);
        encoded_ = frames.get();
        if (!laid) {
            return frames;
        }
        auto composed = std::make_unique<ComposedSink>(std::move(frames), Backdrop{});
        composed_ = composed.get();
        return composed;
    }

    const StreamSettings& session_;
    const LumoraPixel empty_;
    EncodedFrames* encoded_ = nullptr;
    ComposedSink* composed_ = nullptr; // when the look has a backdrop
    std::unique_ptr<FrameSink> sink_;
    FrameDriver driver_;
    FrameTrail trail_;
    std::vector<LumoraPixel> buffers_[2];
    const std::vector<LumoraPixel>* previous_ = nullptr;
    int next_buffer_ = 0;
    std::vector<float> left_ = std::vector<float>(RecordSamples);
    std::vector<float> right_ = std::vector<float>(RecordSamples);
};

// The figures: frames counted as they go, the show's clock, and every FiguresEvery seconds of
// the wall clock the interval's bit rate, reported; and once more at the end.
class SessionFigures {
  public:
    void Sent() { ++figures_.frames_sent; }
    void Dropped() { ++figures_.frames_dropped; }
    // Nothing was streamed at all.
    bool Empty() const { return figures_.stream_seconds == 0; }

    // After each frame: stream_seconds, the show's clock at its end; now, the wall clock's since
    // the show started.
    void Update(double stream_seconds, double now, const SessionSound& sound, LiveOutput& output,
                StreamReport& report) {
        figures_.stream_seconds = stream_seconds;
        if (now >= next_) {
            figures_.wall_seconds = now;
            figures_.input = sound.Drift();
            figures_.bits_per_second = static_cast<double>(output.TakeBytes()) * 8 / (now - last_);
            report.Figures(figures_);
            last_ = now;
            next_ += FiguresEvery;
        }
    }

    // The last figures, when the show has ended after wall seconds, and why.
    void End(double wall, const SessionSound& sound, LiveOutput& output, StreamReport& report,
             const std::string& why) {
        figures_.wall_seconds = wall;
        figures_.input = sound.Drift();
        if (figures_.wall_seconds > last_) {
            figures_.bits_per_second =
                static_cast<double>(output.TakeBytes()) * 8 / (figures_.wall_seconds - last_);
        }
        report.Ended(figures_, why);
    }

  private:
    StreamFigures figures_;
    double next_ = FiguresEvery;
    double last_ = 0;
};

// Waits until due, seconds since start on the wall clock; answers the time then (later than due
// when the show is behind).
double Until(Clock::time_point start, double due) {
    const double now = Seconds(Clock::now() - start);
    if (now >= due) {
        return now;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
    return Seconds(Clock::now() - start);
}

// The songs that start, and the titles that change, by frame k (whose first sample is first):
// reported, and their backdrops shown from this frame on. A title shows from the first frame
// whose sound is its song's (or, for a station's new title, the sound that came after it): the
// frame whose first sample is at or past it.
void ShowMarks(SessionSound& sound, int64_t k, int64_t first, int rate, ShowPicture& picture,
               StreamReport& report) {
    while (std::optional<SongMark> mark = sound.TakeMark(first)) {
        const FrameTime at{k, static_cast<double>(first) / rate};
        if (mark->new_song) {
            report.SongStarted(mark->input, mark->tags, at, mark->at);
        } else {
            report.TagsChanged(mark->input, mark->tags, at);
        }
        picture.ShowSong(*mark, report);
    }
}

// Frame k, late seconds after it was due, by the lateness rule: drawn, or dropped and counted.
// Its sound goes out either way.
void DrawOrDrop(int64_t k, double late, const SessionSound& sound, int64_t first,
                const LiveOutput& output, ShowPicture& picture, SessionFigures& figures) {
    if (late > LatestFrame) {
        figures.Dropped();
        return;
    }
    picture.Draw(k, sound, first);
    // While the connection is down the frame is drawn (the trail goes on) but not sent.
    if (output.Up()) {
        figures.Sent();
    }
}

// The set-up of a session, in order: the encoders, the output they feed (its streams take the
// encoders' set-up), the list and its sound, the picture. The encoders' packets go to the output
// once it is there.
struct SessionParts {
    SessionParts(const PluginDescriptor& plugin, const StreamSettings& session,
                 const std::string& url, StreamReport& report)
        : encoder(EncoderSettingsOf(session),
                  [this](AVPacket& packet, const AVCodecContext& codec, LiveStream stream) {
                      if (sending != nullptr) {
                          sending->Send(packet, codec, stream);
                      }
                  }),
          output(session.output, session.ca_file, url, encoder, report), playlist(session.playlist),
          sound(playlist,
                InputContext{
                    .sample_rate = session.sample_rate, .notice = {}, .ca_file = session.ca_file},
                report, FirstSampleOf(session)),
          picture(plugin, session, encoder) {
        sending = &output;
    }

    LiveOutput* sending = nullptr;
    LiveEncoder encoder;
    LiveOutput output;
    Playlist playlist;
    SessionSound sound;
    ShowPicture picture;
};

} // namespace

void RunStreamSession(const PluginDescriptor& plugin, const StreamSettings& session,
                      const std::string& url, StreamReport& report) {
    const int rate = session.sample_rate;
    const FrameRate fps = session.fps;
    SessionParts parts(plugin, session, url, report);
    LiveEncoder& encoder = parts.encoder;
    LiveOutput& out = parts.output;
    SessionSound& sound = parts.sound;
    ShowPicture& picture = parts.picture;

    const int64_t first_frame = FirstFrameOf(session);
    const int64_t first_sample = FirstSampleOf(session);
    const int64_t last_frame =
        session.duration
            ? first_frame + static_cast<int64_t>(std::ceil(*session.duration * fps.Value()))
            : std::numeric_limits<int64_t>::max();
    SessionFigures figures;
    std::vector<float> stereo;
    // The show's clock starts when the first frame's sound is there: opening the first input
    // (a station's connection above all) must not make the first frames late.
    Clock::time_point start = Clock::now();
    std::string why = "the list has ended";
    for (int64_t k = first_frame;; ++k) {
        if (k >= last_frame) {
            why = "--duration has passed";
            break;
        }
        if (InterruptRequested()) {
            why = "interrupted";
            break;
        }
        const int64_t first = FrameFirstSample(k, rate, fps);
        const int64_t next = FrameFirstSample(k + 1, rate, fps);
        int64_t end = 0;
        try {
            end = sound.Fill(std::max<int64_t>(first + RecordSamples, next));
        } catch (const Interrupted&) {
            // Stopped while an input was opened or read: the output still ends properly.
            why = "interrupted";
            break;
        }
        if (end <= first) {
            break;
        }
        if (k == first_frame) {
            start = Clock::now();
        }
        ShowMarks(sound, k, first, rate, picture, report);
        // Paced on the sound's clock: frame k leaves at its own time.
        const double due = static_cast<double>(first - first_sample) / rate;
        const double now = session.unpaced ? Seconds(Clock::now() - start) : Until(start, due);
        if (out.Poll()) {
            picture.AskKeyFrame();
        }
        // Unpaced, no frame is late.
        DrawOrDrop(k, session.unpaced ? 0 : now - due, sound, first, out, picture, figures);
        sound.Interleaved(first, next, stereo);
        encoder.EncodeSound(stereo);
        sound.Forget(next);
        figures.Update(static_cast<double>(next - first_sample) / rate, now, sound, out, report);
    }
    encoder.Flush();
    out.Finish();
    if (figures.Empty() && !InterruptRequested()) {
        throw HostError("nothing was streamed: no input could be played");
    }
    figures.End(Seconds(Clock::now() - start), sound, out, report, why);
    if (InterruptRequested()) {
        throw Interrupted("interrupted; the stream was ended cleanly");
    }
}

} // namespace lumora::host
