// A sound file decoded through FFmpeg's libraries. The render and the player ask for windows in
// rising order, so the source keeps a short buffer of the two traced channels that slides
// forward, and repositions only when asked to go back or far ahead: by a seek a little before
// the point, where the container's timestamps place every sample exactly, else by decoding
// again from the start. Either way the window holds the very samples a decode from the start
// gives there.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "audio/audio_file.h"
#include "audio/read_ahead.h"
#include "audio/trace_channels.h"
#include "av/audio_reader.h"
#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// Checked first, for a plainer message than the libraries give.
const fs::path& Existing(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        throw HostError("audio file not found: " + path.string());
    }
    if (fs::is_directory(path, ec)) {
        throw HostError("audio file " + path.string() + " is a directory");
    }
    return path;
}

class DecodedAudio final : public AudioSource {
  public:
    explicit DecodedAudio(const fs::path& path) : path_(Existing(path)) {
        Open();
        const int64_t declared = reader_->DeclaredLength();
        length_ = declared >= 0 ? declared : CountSamples();
        if (length_ == 0) {
            throw HostError("cannot decode audio " + path.string() + ": no samples in it");
        }
        rate_ = reader_->Decoder().sample_rate;
        // Slack between the length the file declares and the samples it decodes to: the
        // codec's frame, and at least a few milliseconds.
        const int frame = reader_->Decoder().frame_size;
        slack_ = std::max<int64_t>({frame, 4096, rate_ / 20});
    }

    int SampleRate() const override { return rate_; }
    int64_t Length() const override { return length_; }
    fs::path File() const override { return path_; }

    void Read(int64_t first, std::span<float> upper, std::span<float> lower) override {
        const SampleWindow window = SilenceAndClamp(first, upper, lower, length_);
        if (window.from >= window.to) {
            return;
        }
        Ensure(window.from, window.to);
        const int64_t end = std::min(window.to, BufferEnd());
        for (int64_t i = window.from; i < end; ++i) {
            const auto at = static_cast<size_t>(i - buffer_start_);
            upper[static_cast<size_t>(i - first)] = upper_[at];
            lower[static_cast<size_t>(i - first)] = lower_[at];
        }
    }

  private:
    int64_t BufferEnd() const { return buffer_start_ + static_cast<int64_t>(upper_.size()); }

    void Open() {
        reader_.emplace(path_);
        channels_.emplace(reader_->Decoder(),
                          "cannot decode audio " + path_.string() + ": cannot convert its sound");
        upper_.clear();
        lower_.clear();
        buffer_start_ = 0;
    }

    // The length of a stream whose file does not declare it: decoded once through.
    int64_t CountSamples() {
        AvFrame frame = NewAvFrame();
        int64_t first = 0;
        int64_t end = 0;
        while (reader_->Next(*frame, first)) {
            end = first + frame->nb_samples;
            av_frame_unref(frame.get());
        }
        Open();
        return end;
    }

    // Makes [from, to) present in the buffer, as far as the stream goes.
    void Ensure(int64_t from, int64_t to) {
        if (from < buffer_start_ ||
            (reader_->ExactTimestamps() && from > BufferEnd() + FarAhead())) {
            Reposition(from);
        } else if (from >= BufferEnd()) {
            StartBufferAt(from); // decoded samples up to it are dropped as they come
        } else {
            const auto drop = static_cast<std::ptrdiff_t>(from - buffer_start_);
            upper_.erase(upper_.begin(), upper_.begin() + drop);
            lower_.erase(lower_.begin(), lower_.begin() + drop);
            buffer_start_ = from;
        }
        while (BufferEnd() < to) {
            if (!DecodeFrame(from)) {
                Ended();
                return;
            }
        }
    }

    void StartBufferAt(int64_t sample) {
        upper_.clear();
        lower_.clear();
        buffer_start_ = sample;
    }

    int64_t FarAhead() const { return 10 * static_cast<int64_t>(rate_); }

    // Puts the next decoded sample at `from`: after a seek a little before it, or after a new
    // start when the timestamps cannot place samples exactly or the point is near the start.
    void Reposition(int64_t from) {
        const int64_t preroll = reader_->Preroll(rate_ / 2);
        if (!reader_->ExactTimestamps() || from <= preroll) {
            Open();
            StartBufferAt(from);
        } else {
            reader_->Seek(static_cast<double>(from - preroll) / rate_);
            StartBufferAt(-1); // placed by the first frame
        }
    }

    // Decodes one frame and keeps its samples from the buffer's end on; false at the end of the
    // stream.
    bool DecodeFrame(int64_t from) {
        int64_t first = 0;
        if (!reader_->Next(*frame_, first)) {
            return false;
        }
        if (buffer_start_ < 0) { // the first frame after a seek
            StartBufferAt(from);
            if (first > from) {
                // The seek landed after the point: start again and decode up to it.
                av_frame_unref(frame_.get());
                Open();
                StartBufferAt(from);
                return true;
            }
        }
        decoded_end_ = first + frame_->nb_samples;
        const int64_t keep = std::max(first, BufferEnd());
        const int skip = static_cast<int>(std::min<int64_t>(keep - first, frame_->nb_samples));
        const bool same = channels_->Append(*frame_, skip, upper_, lower_);
        av_frame_unref(frame_.get());
        if (!same) {
            throw HostError("cannot decode audio " + path_.string() +
                            ": the sound changes its format midway");
        }
        return true;
    }

    // The stream ended at decoded_end_: a little short of the declared length is the codec's
    // rounding, and silence; more is a file cut short.
    void Ended() {
        if (decoded_end_ + slack_ < length_) {
            char text[96];
            std::snprintf(text, sizeof text, ": cut short at %.3f s of %.3f s",
                          static_cast<double>(decoded_end_) / rate_,
                          static_cast<double>(length_) / rate_);
            throw HostError("cannot decode audio " + path_.string() + text);
        }
    }

    fs::path path_;
    std::optional<AvAudioReader> reader_;
    std::optional<TraceChannels> channels_;
    AvFrame frame_ = NewAvFrame();
    int rate_ = 0;
    int64_t length_ = 0;
    int64_t slack_ = 0;
    int64_t decoded_end_ = 0;  // where the last decoded frame ended
    std::vector<float> upper_; // the traced channels from buffer_start_
    std::vector<float> lower_;
    int64_t buffer_start_ = 0;
};

} // namespace

std::unique_ptr<AudioSource> OpenAudioFile(const fs::path& path) {
    return ReadAhead(std::make_unique<DecodedAudio>(path));
}

} // namespace lumora::host
