#include "av/audio_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "av/av_error.h"
#include "av/ogg_pages.h"
#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// Packets after a seek whose decoding errors are forgiven: a stream entered in the middle may
// refer back to data before the seek point (an MP3 frame's bit reservoir, for one).
constexpr int SettlingPackets = 8;

// How far a container's timestamps can be believed, by the demuxer's name. Only containers whose
// every packet carries its first sample counted exactly, from the file itself, report a gap
// between two frames as samples lost: PCM in WAV, W64 and AIFF, counted from the byte position,
// and native FLAC, whose frame headers number their samples under a checksum. Elsewhere a
// timestamp may be an estimate that the decoder's output does not match, and a gap is no sign of
// damage: Ogg's per-packet times for Vorbis guess at block sizes, and a chained Ogg file starts
// its count again with each new stream (nor is the length of its last stream that of the file).
struct ContainerTrust {
    const char* demuxer;
    bool gaps_are_loss;      // a gap between frames' timestamps is samples lost
    bool places_samples;     // a frame's timestamp after a seek is its exact first sample
    bool states_length;      // the stream's stated length is that of the whole file
    bool length_counts_skip; // that length counts the samples the decoder skips first
};

// clang-format off
constexpr ContainerTrust TrustTable[] = {
    // demuxer  gaps   placed  length skip
    {"wav",     true,  true,   true,  false},
    {"w64",     true,  true,   true,  false},
    {"aiff",    true,  true,   true,  false},
    {"flac",    true,  true,   true,  false},
    {"ogg",     false, false,  false, false},
    // An MP3 encoder's header counts its frames with the encoder's delay at the start, which
    // the decoder drops (the stream starts at that delay).
    {"mp3",     false, true,   true,  true},
};
// clang-format on

// Any other container: no gaps checked; placed by timestamps that count single samples.
constexpr ContainerTrust OtherContainers{"", false, true, true, false};

const ContainerTrust& TrustOf(const AVFormatContext& input) {
    const std::string_view name = input.iformat->name;
    for (const ContainerTrust& entry : TrustTable) {
        if (name == entry.demuxer) {
            return entry;
        }
    }
    return OtherContainers;
}

} // namespace

AvAudioReader::AvAudioReader(const fs::path& path) : path_(path) {
    const std::string doing = "cannot decode audio " + path.string();
    input_ = OpenAvInput(path, doing, WatchErrors::Yes);
    AVFormatContext* const input = input_.get();
    if (std::string_view(input->iformat->name) == "ogg") {
        // The pages walked from first to last: where damage lies, found before any of it is
        // decoded. A damaged page the demuxer met while it opened the file (reading its last
        // pages for the length) is placed there, not at the start.
        demuxer_errors_ = AvErrorsLoggedBy(input);
        if ((input->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0) {
            ogg_damage_ = CheckOggFile(path, doing);
        }
    }
    for (unsigned i = 0; i < input->nb_streams && stream_ < 0; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            stream_ = static_cast<int>(i);
        }
    }
    if (stream_ < 0) {
        throw HostError(doing + ": no audio stream in it");
    }
    const AVStream* stream = input->streams[stream_];
    decoder_ = OpenAvDecoder(*stream->codecpar, doing,
                             doing + ": no decoder for its sound (" +
                                 avcodec_get_name(stream->codecpar->codec_id) + ")",
                             [&](AVCodecContext& decoder) {
                                 decoder.pkt_timebase = stream->time_base;
                                 // Checksums checked, and any damage the decoder sees is an
                                 // error rather than a concealment.
                                 decoder.err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
                             });
    if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0) {
        throw HostError(doing + ": no samples in it");
    }
}

int64_t AvAudioReader::DeclaredLength() const {
    if (!TrustOf(*input_).states_length ||
        input_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        return -1; // a guess from the file's size, not a length
    }
    const AVStream& stream = *input_->streams[stream_];
    const AVRational rate{1, decoder_->sample_rate};
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        int64_t duration = stream.duration;
        if (TrustOf(*input_).length_counts_skip && stream.start_time != AV_NOPTS_VALUE &&
            stream.start_time > 0 && stream.start_time < duration) {
            duration -= stream.start_time;
        }
        return av_rescale_q(duration, stream.time_base, rate);
    }
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0) {
        return av_rescale_q(input_->duration, AVRational{1, AV_TIME_BASE}, rate);
    }
    return -1;
}

bool AvAudioReader::ExactTimestamps() const {
    if (!TrustOf(*input_).places_samples) {
        return false;
    }
    const AVRational tick = input_->streams[stream_]->time_base;
    return av_cmp_q(tick, AVRational{1, decoder_->sample_rate}) <= 0;
}

int64_t AvAudioReader::Preroll(int64_t least) const {
    const AVCodecParameters& codec = *input_->streams[stream_]->codecpar;
    int64_t preroll = 0;
    if (codec.seek_preroll > 0 && codec.sample_rate > 0) {
        preroll = av_rescale(codec.seek_preroll, decoder_->sample_rate, codec.sample_rate);
    }
    return std::max(preroll, least);
}

void AvAudioReader::Seek(double seconds) {
    if (origin_ == AV_NOPTS_VALUE) {
        AvFrame first = NewAvFrame();
        int64_t ignored = 0;
        if (!Next(*first, ignored)) { // the first frame's timestamp is the stream's origin
            origin_ = 0;
        }
    }
    const AVStream* stream = input_->streams[stream_];
    const auto at = origin_ + static_cast<int64_t>(std::floor(seconds / av_q2d(stream->time_base)));
    CheckAv(avformat_seek_file(input_.get(), stream_, INT64_MIN, at, at, 0),
            "cannot seek in audio " + path_.string());
    avcodec_flush_buffers(decoder_.get());
    draining_ = false;
    next_first_ = -1; // unknown until a frame with a timestamp comes
    settling_ = SettlingPackets;
}

std::string AvAudioReader::DamagedAt() const {
    char where[64];
    std::snprintf(where, sizeof where, ": damaged at %.3f s",
                  static_cast<double>(std::max<int64_t>(next_first_, 0)) / decoder_->sample_rate);
    return "cannot decode audio " + path_.string() + where;
}

void AvAudioReader::Damaged(const std::string& what) const {
    throw HostError(DamagedAt() + ": " + what);
}

void AvAudioReader::Damaged(int code) const {
    CheckAv(code, DamagedAt());
}

bool AvAudioReader::Next(AVFrame& frame, int64_t& first) {
    for (;;) {
        if (Receive(frame, first)) {
            return true;
        }
        if (draining_) {
            if (ogg_damage_) { // reached, or the stream ended before it
                Damaged(ogg_damage_->what);
            }
            return false;
        }
        Feed();
    }
}

// The decoder's next frame, placed on the stream's samples; false when it needs a packet or
// has given everything.
bool AvAudioReader::Receive(AVFrame& frame, int64_t& first) {
    const int got = avcodec_receive_frame(decoder_.get(), &frame);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
        return false;
    }
    if (got < 0) {
        if (settling_ > 0) {
            return false;
        }
        Damaged(got);
    }
    if ((frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame.decode_error_flags != 0) {
        if (settling_ == 0) {
            Damaged("the decoder concealed an error");
        }
    }
    const AVStream& stream = *input_->streams[stream_];
    const int64_t stamp = frame.best_effort_timestamp;
    if (origin_ == AV_NOPTS_VALUE) {
        // The first decoded sample is sample 0, whatever the container counts it as (a codec's
        // priming, a muxer's preroll).
        origin_ = stamp != AV_NOPTS_VALUE ? stamp : 0;
        next_first_ = 0;
    }
    int64_t at = -1; // where the frame's timestamp puts it
    if (stamp != AV_NOPTS_VALUE) {
        at = av_rescale_q(stamp - origin_, stream.time_base, AVRational{1, frame.sample_rate});
    }
    if (next_first_ < 0) { // the first frame after a seek: placed by its timestamp
        if (at == -1) {
            throw HostError("cannot decode audio " + path_.string() + ": no timestamps to seek by");
        }
        next_first_ = at;
    } else if (at != -1 && TrustOf(*input_).gaps_are_loss) {
        // Timestamps count in ticks of the time base: within one tick, the frames join.
        const int64_t slack =
            av_rescale_q_rnd(1, stream.time_base, AVRational{1, frame.sample_rate}, AV_ROUND_UP) +
            1;
        if (at > next_first_ + slack) {
            Damaged(std::to_string(at - next_first_) + " samples missing");
        }
        if (at < next_first_ - slack) {
            Damaged("samples out of order");
        }
    }
    first = next_first_;
    next_first_ += frame.nb_samples;
    return true;
}

// Reads the next packet of the stream into the decoder (or starts draining it at the end).
void AvAudioReader::Feed() {
    const std::string doing = "cannot decode audio " + path_.string();
    int read = 0;
    for (;;) {
        read = av_read_frame(input_.get(), packet_.get());
        if (read < 0 || packet_->stream_index == stream_) {
            break;
        }
        av_packet_unref(packet_.get());
    }
    const int logged = AvErrorsLoggedBy(input_.get());
    const bool skipped_damage = logged > demuxer_errors_;
    demuxer_errors_ = logged;
    if (ogg_damage_ && (skipped_damage || (read >= 0 && packet_->pos >= ogg_damage_->offset))) {
        // The last good page is behind: what the decoder holds is given, then the damage is
        // reported where the good samples end.
        if (read >= 0) {
            av_packet_unref(packet_.get());
        }
        draining_ = true;
        CheckAv(avcodec_send_packet(decoder_.get(), nullptr), doing);
        return;
    }
    if (skipped_damage && settling_ == 0) {
        if (read >= 0) {
            av_packet_unref(packet_.get());
        }
        Damaged("the container skipped a damaged part (a checksum failed or a page was lost)");
    }
    if (read == AVERROR_EOF) {
        draining_ = true;
        CheckAv(avcodec_send_packet(decoder_.get(), nullptr), doing);
        return;
    }
    if (read == AVERROR_INVALIDDATA) {
        Damaged(read);
    }
    CheckAv(read, doing);
    const bool corrupt = (packet_->flags & AV_PKT_FLAG_CORRUPT) != 0;
    const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (settling_ > 0) {
        --settling_;
        return;
    }
    if (corrupt) {
        Damaged("the file marks a packet corrupt");
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        Damaged(sent);
    }
}

} // namespace lumora::host
