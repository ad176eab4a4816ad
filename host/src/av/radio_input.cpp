#include "av/radio_input.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <string>

#include "av/av_error.h"
#include "av/icy_title.h"
#include "av/peer_check.h"
#include "base/host_error.h"
#include "base/masked_url.h"

namespace lumora::host {

namespace {

// FFmpeg's poll of the stop flag during a wait.
int Stopped(void* stop) {
    // A non-zero answer makes FFmpeg give up its wait. The flag is read through the pointer stored
    // in the context, so it must outlive the input.
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// An AVIO option of the connection, as text; "" when it has none.
std::string ConnectionOption(const AVFormatContext& input, const char* name) {
    if (input.pb == nullptr) {
        return {};
    }
    uint8_t* value = nullptr;
    // The ICY values belong to the protocol beneath the AVIO context, hence the search through its
    // children. FFmpeg allocates the text, and it is freed here after the copy.
    if (av_opt_get(input.pb, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || value == nullptr) {
        return {};
    }
    std::string text(reinterpret_cast<const char*>(value));
    av_free(value);
    return text;
}

} // namespace

AvRadioInput::AvRadioInput(const std::string& url, const std::atomic<bool>& stop,
                           const std::string& ca_file)
    : shown_(MaskedUrl(url)) {
    const std::string doing = "cannot open radio " + shown_;
    AVDictionary* options = nullptr;
    // The "now playing" metadata between the sound's bytes, taken out by FFmpeg's http reader;
    // a read that waits longer than this is a dropped connection.
    av_dict_set(&options, "icy", "1", 0);
    av_dict_set(&options, "rw_timeout", std::to_string(RadioReadTimeoutSeconds * 1000000).c_str(),
                0);
    // The format told from the first 32 KiB, which a server's burst at connect holds: probing
    // FFmpeg's megabyte waits for seconds of the live stream itself (4 s of a 128 kbit/s MP3
    // station), which then arrive at once on top of the burst and overflow the buffer.
    av_dict_set(&options, "formatprobesize", "32768", 0);
    AskPeerCheck(&options, ca_file);
    const AVIOInterruptCB interrupt{&Stopped, const_cast<std::atomic<bool>*>(&stop)};
    try {
        input_ = OpenAvUrl(url, &options, interrupt, doing);
    } catch (...) {
        av_dict_free(&options);
        throw;
    }
    av_dict_free(&options);
    AVFormatContext* const input = input_.get();
    for (unsigned i = 0; i < input->nb_streams && stream_ < 0; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            stream_ = static_cast<int>(i);
        }
    }
    if (stream_ < 0) {
        throw HostError(doing + ": no audio stream in it");
    }
    const AVStream* stream = input->streams[stream_];
    decoder_ = OpenAvDecoder(
        *stream->codecpar, doing,
        doing + ": no decoder for its sound (" + avcodec_get_name(stream->codecpar->codec_id) + ")",
        [&](AVCodecContext& decoder) { decoder.pkt_timebase = stream->time_base; });
    if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0) {
        throw HostError(doing + ": no samples in it");
    }
}

bool AvRadioInput::Next(AVFrame& frame) {
    while (true) {
        const int received = avcodec_receive_frame(decoder_.get(), &frame);
        if (received == 0) {
            return true;
        }
        // Comes only after Feed has started draining and the last held frame has been handed out.
        if (received == AVERROR_EOF) {
            return false;
        }
        if (received != AVERROR(EAGAIN)) {
            continue; // a damaged frame: the stream goes on at the next one
        }
        // EAGAIN means the decoder needs another packet before it can give a frame.
        if (!Feed()) {
            return false;
        }
    }
}

bool AvRadioInput::Feed() {
    // The null packet was already sent; there is nothing more to read.
    if (draining_) {
        return false;
    }
    while (true) {
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) {
            draining_ = true;
            // A null packet starts draining. True is returned so that Next goes back to collect
            // the remaining frames.
            avcodec_send_packet(decoder_.get(), nullptr);
            return true;
        }
        // Any failure other than the stream's end throws here.
        CheckAv(read, "radio " + shown_);
        if (packet_->stream_index != stream_) {
            // av_read_frame hands over a reference with each packet, so packets of other streams
            // must be released too.
            av_packet_unref(packet_.get());
            continue;
        }
        // A packet the decoder rejects is dropped; the next one starts afresh.
        avcodec_send_packet(decoder_.get(), packet_.get());
        // The decoder keeps its own reference to the data it needs, so the packet can be reused
        // for the next read.
        av_packet_unref(packet_.get());
        return true;
    }
}

std::optional<std::string> AvRadioInput::StreamTitle() const {
    // Without metadata the option reads as "", in which no StreamTitle is found, hence nullopt.
    return IcyStreamTitle(ConnectionOption(*input_, "icy_metadata_packet"));
}

std::string AvRadioInput::StationName() const {
    return IcyStationName(ConnectionOption(*input_, "icy_metadata_headers"));
}

} // namespace lumora::host
