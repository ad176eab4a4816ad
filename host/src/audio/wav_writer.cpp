// A sound track held only in memory, written out through libavformat's WAV muxer as 32-bit float
// samples, so the encoder can mux it like any input and no sample loses a bit on the way.
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "av/av_error.h"
#include "av/av_handles.h"

namespace lumora::host {

namespace fs = std::filesystem;

void WriteWav(AudioSource& source, int64_t first, int64_t count, const fs::path& path) {
    QuietAvLog();
    const std::string doing = "cannot write " + path.string();
    AVFormatContext* raw = nullptr;
    CheckAv(avformat_alloc_output_context2(&raw, nullptr, "wav", nullptr), doing);
    AvOutput file(raw);
    AVStream* stream = CheckAlloc(avformat_new_stream(raw, nullptr), doing);
    const int rate = source.SampleRate();
    AVCodecParameters& p = *stream->codecpar;
    p.codec_type = AVMEDIA_TYPE_AUDIO;
    p.codec_id = AV_CODEC_ID_PCM_F32LE;
    p.format = AV_SAMPLE_FMT_FLT;
    p.sample_rate = rate;
    av_channel_layout_default(&p.ch_layout, 2);
    p.bits_per_coded_sample = 32;
    p.block_align = 8;
    p.bit_rate = static_cast<int64_t>(rate) * 64;
    stream->time_base = AVRational{1, rate};
    CheckAv(avio_open(&raw->pb, ("file:" + path.string()).c_str(), AVIO_FLAG_WRITE), doing);
    CheckAv(avformat_write_header(raw, nullptr), doing);

    constexpr int64_t Block = 8192;
    std::vector<float> upper(Block), lower(Block);
    AvPacket packet = NewAvPacket();
    for (int64_t done = 0; done < count; done += Block) {
        const int64_t n = std::min(Block, count - done);
        source.Read(first + done, std::span(upper).first(static_cast<size_t>(n)),
                    std::span(lower).first(static_cast<size_t>(n)));
        CheckAv(av_new_packet(packet.get(), static_cast<int>(n * 8)), doing);
        for (int64_t i = 0; i < n; ++i) { // WAV is little-endian, as every target here
            std::memcpy(packet->data + 8 * i, &upper[static_cast<size_t>(i)], 4);
            std::memcpy(packet->data + 8 * i + 4, &lower[static_cast<size_t>(i)], 4);
        }
        packet->pts = packet->dts = done;
        packet->duration = n;
        packet->stream_index = stream->index;
        CheckAv(av_write_frame(raw, packet.get()), doing);
        av_packet_unref(packet.get());
    }
    CheckAv(av_write_trailer(raw), doing);
}

} // namespace lumora::host
