/*
 * Turns a sound file into interleaved stereo at the session's rate, one decoded frame at a time.
 * Read copies out of a two-channel store and goes through DecodeAfter to Decode only when that
 * store is used up, so no more than one converted frame waits between calls. The end comes in two
 * steps: the reader runs out, then the resampler's tail is taken once. After that Read answers
 * with fewer samples than asked for, and then with 0.
 */
#include "stream/file_input.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <vector>

#include "av/audio_reader.h"
#include "av/av_error.h"
#include "av/channel_positions.h"
#include "base/host_error.h"
#include "compose/song_tags.h"

namespace lumora::host {

namespace {

class FileInput final : public StreamInput {
  public:
    FileInput(const std::string& path, const InputContext& context)
        : path_(path), reader_(path), rate_(context.sample_rate) {
        const AVCodecContext& in = reader_.Decoder();
        channels_ = in.ch_layout.nb_channels;
        traced_ = TracedChannelsOf(in.ch_layout);
        // Each channel kept as it is: the traced two are taken afterwards.
        resampler_ =
            NewFloatPlanesResampler(in.ch_layout, in.sample_fmt, in.sample_rate, rate_, Doing());
        const SongTags tags = ReadSongTags(path);
        tags_ = {tags.title, tags.artist};
    }

    size_t Read(std::span<float> stereo) override {
        const size_t wanted = stereo.size() / 2;
        size_t written = 0;
        while (written < wanted) {
            // Emptied before decoding because Decode may succeed without giving samples; the loop
            // then comes back here and decodes again instead of repeating old sound.
            if (taken_ == kept_[0].size()) {
                taken_ = 0;
                kept_[0].clear();
                kept_[1].clear();
                if (!DecodeAfter(written)) {
                    break;
                }
                continue;
            }
            // With 1000 wanted, 900 written and 1024 fresh samples kept, n is 100, and the next
            // Read goes on from taken_ = 100.
            const size_t n = std::min(wanted - written, kept_[0].size() - taken_);
            for (size_t i = 0; i < n; ++i) {
                stereo[2 * (written + i)] = kept_[0][taken_ + i];
                stereo[2 * (written + i) + 1] = kept_[1][taken_ + i];
            }
            written += n;
            taken_ += n;
        }
        return written;
    }

    std::optional<InputTags> Tags() override {
        if (told_) {
            return std::nullopt;
        }
        told_ = true;
        return tags_;
    }

    std::string CoverFile() const override { return path_; }

  private:
    std::string Doing() const { return "cannot decode audio " + path_; }

    // Decode, for a Read that has written `written` samples: a break keeps them.
    bool DecodeAfter(size_t written) {
        try {
            return Decode();
        } catch (const Interrupted&) {
            // Passed on as it is, even when samples were written, so an interrupt is not reported
            // as a broken input.
            throw;
        } catch (const HostError& e) {
            // With nothing written there is nothing to save, so the error itself goes up;
            // otherwise InputBroken carries the count of samples already in the caller's span.
            if (written == 0) {
                throw;
            }
            throw InputBroken(e.what(), written);
        }
    }

    // The next decoded frame's samples into kept_ (at the end, what the resampler still holds);
    // false when nothing more comes.
    bool Decode() {
        if (drained_) {
            return false;
        }
        int64_t first = 0;
        const bool more = reader_.Next(*frame_, first);
        // Set before the tail is fetched: this call still converts with no input, which makes the
        // resampler give up what it holds, and the next call answers false.
        drained_ = !more;
        const int in = more ? frame_->nb_samples : 0;
        // An upper bound on what comes out; the count really converted is known only after the
        // call, and kept_ is cut to it.
        const int room = swr_get_out_samples(resampler_.get(), in);
        if (room <= 0) {
            av_frame_unref(frame_.get());
            return true;
        }
        // The resampler writes a plane for every channel of the file, so each needs room although
        // two are kept.
        std::vector<std::vector<float>> out(static_cast<size_t>(channels_),
                                            std::vector<float>(static_cast<size_t>(room)));
        std::vector<uint8_t*> planes;
        for (auto& plane : out) {
            planes.push_back(reinterpret_cast<uint8_t*>(plane.data()));
        }
        const int got = CheckAv(
            swr_convert(resampler_.get(), planes.data(), room,
                        more ? const_cast<const uint8_t**>(frame_->extended_data) : nullptr, in),
            Doing());
        av_frame_unref(frame_.get());
        const auto n = static_cast<size_t>(std::max(got, 0));
        const auto& upper = out[static_cast<size_t>(traced_.upper)];
        const auto& lower = out[static_cast<size_t>(traced_.lower)];
        // Replaces the store rather than adding to it, which loses nothing because Read calls only
        // once it is used up.
        kept_[0].assign(upper.begin(), upper.begin() + static_cast<ptrdiff_t>(n));
        kept_[1].assign(lower.begin(), lower.begin() + static_cast<ptrdiff_t>(n));
        return true;
    }

    std::string path_;
    AvAudioReader reader_;
    int rate_;
    int channels_ = 0;
    TracedChannels traced_;
    AvResampler resampler_;
    AvFrame frame_ = NewAvFrame();
    std::vector<float> kept_[2];
    size_t taken_ = 0;
    bool drained_ = false;
    InputTags tags_;
    bool told_ = false;
};

} // namespace

std::unique_ptr<StreamInput> OpenFileInput(const std::string& path, const InputContext& context) {
    return std::make_unique<FileInput>(path, context);
}

} // namespace lumora::host
