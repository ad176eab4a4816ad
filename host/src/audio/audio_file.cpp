// Streaming decoder over libsndfile: the render asks for windows in rising order, so the
// decoder keeps a short buffer that slides forward and only seeks when asked to go back.
#include <sndfile.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "audio/audio_file.h"
#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// Through this deleter the handle is closed on each way out, including a throw halfway through a
// constructor or a write.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Two facts hold between calls: buffer_ contains whole interleaved frames beginning at sample
// buffer_start_, and the file's read position is BufferEnd(). Ensure relies on the second to
// decode onward without a seek, so anything that moves one must move the other.
class SndfileSource final : public AudioSource {
  public:
    explicit SndfileSource(const fs::path& path) : path_(path) {
        std::error_code ec;
        // The error_code overload makes a failed lookup return false instead of throwing a
        // filesystem_error, so callers see a HostError here too.
        if (!fs::exists(path, ec)) {
            throw HostError("audio file not found: " + path.string());
        }
        if (fs::is_directory(path, ec)) {
            throw HostError("audio file " + path.string() + " is a directory");
        }
        SF_INFO info{};
        file_.reset(sf_open(path.c_str(), SFM_READ, &info));
        if (!file_) {
            // With no handle to ask, sf_strerror(nullptr) gives the reason of the failed open.
            throw HostError("cannot decode audio " + path.string() + ": " + sf_strerror(nullptr));
        }
        // A channel count of at least 1 keeps the division in BufferEnd defined.
        if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
            throw HostError("cannot decode audio " + path.string() + ": no samples in it");
        }
        info_ = info;
        // Integer formats then arrive scaled to -1..1 instead of at their integer size.
        sf_command(file_.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    }

    int SampleRate() const override { return info_.samplerate; }
    int64_t Length() const override { return info_.frames; }
    fs::path File() const override { return path_; }

    void Read(int64_t first, std::span<float> upper, std::span<float> lower) override {
        const auto count = static_cast<int64_t>(upper.size());
        std::fill(upper.begin(), upper.end(), 0.0F);
        std::fill(lower.begin(), lower.end(), 0.0F);
        // Clamps the window to the file; the zeros filled above stay wherever it sticks out. With
        // first = -100 and 256 samples, only [0, 156) is copied, and sample 0 lands at index 100.
        const int64_t from = std::max<int64_t>(first, 0);
        const int64_t to = std::min<int64_t>(first + count, info_.frames);
        if (from >= to) {
            return;
        }
        Ensure(from, to);
        const int channels = info_.channels;
        const int second = channels > 1 ? 1 : 0;
        for (int64_t i = from; i < to; ++i) {
            // Offsets count floats, not frames: in stereo with buffer_start_ = 1000, sample 1003
            // starts at float 6.
            const float* frame = &buffer_[static_cast<size_t>((i - buffer_start_) * channels)];
            upper[static_cast<size_t>(i - first)] = frame[0];
            lower[static_cast<size_t>(i - first)] = frame[second];
        }
    }

  private:
    int64_t BufferEnd() const {
        return buffer_start_ + static_cast<int64_t>(buffer_.size()) / info_.channels;
    }

    // Makes [from, to) present in the buffer.
    void Ensure(int64_t from, int64_t to) {
        // A window starting exactly at BufferEnd() needs no seek, since the file already stands
        // there; a gap beyond it does, just like a step back.
        if (from < buffer_start_ || from > BufferEnd()) {
            if (sf_seek(file_.get(), from, SEEK_SET) < 0) {
                throw HostError("cannot seek in audio " + path_.string() + ": " +
                                sf_strerror(file_.get()));
            }
            // Emptying the buffer makes BufferEnd() equal the new file position again.
            buffer_.clear();
            buffer_start_ = from;
        }
        if (to <= BufferEnd()) {
            return;
        }
        // Drop what lies before the window, then decode forward in whole blocks.
        const int channels = info_.channels;
        // Counted in frames. With 8192 frames held from 0 and [8000, 9000) wanted, 8000 are
        // dropped, 192 stay, and one full block extends the buffer to 16384.
        const int64_t drop = from - buffer_start_;
        buffer_.erase(buffer_.begin(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        buffer_start_ = from;
        constexpr sf_count_t Block = 8192;
        while (BufferEnd() < to) {
            const size_t old = buffer_.size();
            buffer_.resize(old + static_cast<size_t>(Block * channels));
            const sf_count_t got = sf_readf_float(file_.get(), &buffer_[old], Block);
            // Trims the block to what arrived, with a negative count taken as none, so BufferEnd()
            // is right for the loop test and the error message.
            buffer_.resize(old + static_cast<size_t>(std::max<sf_count_t>(got, 0) * channels));
            if (got <= 0) {
                // A read of nothing means either the end of the data or a failure; only the error
                // code tells them apart.
                const int error = sf_error(file_.get());
                if (error != SF_ERR_NO_ERROR) {
                    throw HostError("cannot decode audio " + path_.string() + " at sample " +
                                    std::to_string(BufferEnd()) + ": " + sf_error_number(error));
                }
                // The header promised more than the data holds: the rest is silence.
                info_.frames = BufferEnd();
                return;
            }
        }
    }

    fs::path path_;
    SndfileHandle file_;
    SF_INFO info_{};
    std::vector<float> buffer_; // interleaved, from buffer_start_
    int64_t buffer_start_ = 0;
};

} // namespace

std::unique_ptr<AudioSource> OpenAudioFile(const fs::path& path) {
    return std::make_unique<SndfileSource>(path);
}

// Copies in blocks of rising position, which suits sources that only slide forward. A count of
// zero or less writes no samples.
void WriteWav(AudioSource& source, int64_t first, int64_t count, const fs::path& path) {
    SF_INFO info{};
    info.samplerate = source.SampleRate();
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfileHandle file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        throw HostError("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    }
    constexpr int64_t Block = 8192;
    std::vector<float> upper(Block), lower(Block), interleaved(Block * 2);
    for (int64_t done = 0; done < count; done += Block) {
        // The last block may be short: 20000 samples go as 8192, 8192 and 3616.
        const int64_t n = std::min(Block, count - done);
        source.Read(first + done, std::span(upper).first(static_cast<size_t>(n)),
                    std::span(lower).first(static_cast<size_t>(n)));
        for (int64_t i = 0; i < n; ++i) {
            interleaved[static_cast<size_t>(2 * i)] = upper[static_cast<size_t>(i)];
            interleaved[static_cast<size_t>(2 * i + 1)] = lower[static_cast<size_t>(i)];
        }
        // The count is in frames, so n stands for 2 * n floats.
        if (sf_writef_float(file.get(), interleaved.data(), n) != n) {
            throw HostError("cannot write " + path.string() + ": " + sf_strerror(file.get()));
        }
    }
}

} // namespace lumora::host
