#include "stream/stream_session.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "base/host_error.h"
#include "base/interrupt.h"
#include "compose/backdrop.h"
#include "compose/composed_sink.h"
#include "frame/frame_buffer.h"
#include "frame/frame_step.h"
#include "frame/trail.h"
#include "stream/live_encoder.h"
#include "stream/live_output.h"
#include "stream/session_sound.h"

namespace lumora::host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FiguresEvery = 10; // seconds
// A frame this late is not drawn: a moment's hiccup (a busy machine, a slow write) is caught up
// by drawing the next frames at once, a machine too slow for the show drops frames.
constexpr double LatestFrame = 0.5; // seconds

// The encoder as the end of the picture's chain; the next frame is a key frame when asked.
class EncodedFrames final : public FrameSink {
  public:
    explicit EncodedFrames(LiveEncoder& encoder) : encoder_(encoder) {}
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override {
        encoder_.EncodeFrame(index, picture, changes, key_);
        key_ = false;
    }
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

} // namespace

void RunStreamSession(const PluginDescriptor& plugin, const StreamOptions& o,
                      const std::string& url, StreamReport& report) {
    const int rate = o.sample_rate;
    const int32_t width = o.width * o.scale;
    const int32_t height = o.height * o.scale;
    LiveSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = o.fps;
    settings.bitrate = o.bitrate;
    settings.keyframe_frames =
        std::max(1, static_cast<int>(std::lround(o.keyframe_interval * o.fps.Value())));
    settings.preset = o.preset;
    settings.sample_rate = rate;
    // The show's first frame and sample: 0, or as far in as --test-clock-start puts it.
    const auto first_frame = static_cast<int64_t>(std::floor(o.clock_start * o.fps.Value()));
    const int64_t first_sample = FrameFirstSample(first_frame, rate, o.fps);
    settings.first_sample = first_sample;

    LiveOutput* output = nullptr;
    LiveEncoder encoder(settings,
                        [&](AVPacket& packet, const AVCodecContext& codec, LiveStream stream) {
                            if (output != nullptr) {
                                output->Send(packet, codec, stream);
                            }
                        });
    LiveOutput out(o, url, encoder, report);
    output = &out;

    Playlist playlist(o);
    SessionSound sound(playlist,
                       InputContext{.sample_rate = rate, .notice = {}, .ca_file = o.ca_file},
                       report, first_sample);

    auto frames = std::make_unique<EncodedFrames>(encoder);
    EncodedFrames* encoded = frames.get();
    std::unique_ptr<FrameSink> sink = std::move(frames);
    ComposedSink* composed = nullptr;
    const LumoraPixel empty = o.look.Any() ? EmptyPixel : 0;
    if (o.look.Any()) {
        auto laid = std::make_unique<ComposedSink>(std::move(sink), Backdrop{});
        composed = laid.get();
        sink = std::move(laid);
    }

    FrameStep step(plugin, o.mapping);
    step.Start();
    FrameTrail trail(o.trail, empty, sink->UsesChanges());
    const size_t buffer_size =
        static_cast<size_t>(BufferPitch(o.width)) * static_cast<size_t>(o.height);
    std::vector<LumoraPixel> buffers[2] = {std::vector<LumoraPixel>(buffer_size, empty),
                                           std::vector<LumoraPixel>(buffer_size, empty)};
    const std::vector<LumoraPixel>* previous = nullptr;
    int next_buffer = 0;
    std::vector<float> left(RecordSamples);
    std::vector<float> right(RecordSamples);
    std::vector<float> stereo;
    PictureChanges changes;

    const int64_t last_frame =
        o.duration ? first_frame + static_cast<int64_t>(std::ceil(*o.duration * o.fps.Value()))
                   : std::numeric_limits<int64_t>::max();
    StreamFigures figures;
    // The show's clock starts when the first frame's sound is there: opening the first input
    // (a station's connection above all) must not make the first frames late.
    Clock::time_point start = Clock::now();
    double next_figures = FiguresEvery;
    double last_figures = 0;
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
        const int64_t first = FrameFirstSample(k, rate, o.fps);
        const int64_t next = FrameFirstSample(k + 1, rate, o.fps);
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
        while (std::optional<SongMark> mark = sound.TakeMark(first)) {
            if (mark->new_song) {
                report.SongStarted(mark->input, mark->tags, mark->at);
            } else {
                report.TagsChanged(mark->input, mark->tags);
            }
            if (composed != nullptr) {
                try {
                    composed->SetBackdrop(SongBackdrop(o.look, *mark, width, height));
                } catch (const HostError& e) {
                    report.Skipped(mark->input, std::string("its picture: ") + e.what());
                    composed->SetBackdrop(SongBackdrop(LookOptions{}, *mark, width, height));
                }
            }
        }
        // Paced on the sound's clock: frame k leaves at its own time.
        const double due = static_cast<double>(first - first_sample) / rate;
        double now = Seconds(Clock::now() - start);
        if (now < due && !o.unpaced) {
            std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
            now = Seconds(Clock::now() - start);
        }
        if (out.Poll()) {
            encoded->AskKeyFrame();
        }
        // Too late: this frame is not drawn; its sound goes out all the same.
        const bool late = now - due > LatestFrame && !o.unpaced;
        if (late) {
            ++figures.frames_dropped;
        } else {
            std::vector<LumoraPixel>& buffer = buffers[next_buffer];
            next_buffer ^= 1;
            trail.Prepare(previous != nullptr ? std::span<const LumoraPixel>(*previous)
                                              : std::span<const LumoraPixel>(),
                          buffer);
            sound.Read(first, left, right);
            step.Draw(left, right, buffer.data(), o.width, o.height);
            const FrameMarks marks{step.Record(), o.width, o.height};
            const bool known = trail.FindChanges(buffer, o.width, &marks);
            if (known) {
                changes = {trail.Before(), trail.Now()};
            }
            sink->Write(
                k, PictureView{buffer.data(), o.width, o.height, BufferPitch(o.width), o.scale},
                known ? &changes : nullptr);
            trail.Return(buffer, &marks);
            previous = &buffer;
            ++figures.frames_sent;
        }
        sound.Interleaved(first, next, stereo);
        encoder.EncodeSound(stereo);
        sound.Forget(next);

        figures.stream_seconds = static_cast<double>(next - first_sample) / rate;
        if (now >= next_figures) {
            figures.wall_seconds = now;
            figures.bits_per_second =
                static_cast<double>(out.TakeBytes()) * 8 / (now - last_figures);
            report.Figures(figures);
            last_figures = now;
            next_figures += FiguresEvery;
        }
    }
    encoder.Flush();
    out.Finish();
    if (figures.stream_seconds == 0 && !InterruptRequested()) {
        throw HostError("nothing was streamed: no input could be played");
    }
    figures.wall_seconds = Seconds(Clock::now() - start);
    if (figures.wall_seconds > last_figures) {
        figures.bits_per_second =
            static_cast<double>(out.TakeBytes()) * 8 / (figures.wall_seconds - last_figures);
    }
    report.Ended(figures, why);
    if (InterruptRequested()) {
        throw Interrupted("interrupted; the stream was ended cleanly");
    }
}

} // namespace lumora::host
