// Owners of the FFmpeg libraries' objects: each frees its object the library's way when it goes
// out of scope, so every path out of a render, a failure or an interrupt included, frees them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lumora::host {

struct InputCloser {
    void operator()(AVFormatContext* context) const; // no longer watched, and closed
};
// A file opened for reading (OpenAvInput).
using AvInput = std::unique_ptr<AVFormatContext, InputCloser>;

// Whether the demuxer's logged errors are counted (AvErrorsLoggedBy) from before it opens the
// file until it is closed.
enum class WatchErrors { No, Yes };

// The one way a file is opened for reading: by its path as a file ("file:" keeps a colon in the
// name from reading as a protocol), with its streams' parameters read. Throws HostError
// "<doing>: <the library's text>" when it cannot be opened or is not a file FFmpeg knows.
AvInput OpenAvInput(const std::filesystem::path& path, const std::string& doing,
                    WatchErrors watch = WatchErrors::No);

// A network stream opened for reading by its URL, with the protocol's and demuxer's options
// (consumed; freed by the caller) and a callback that FFmpeg polls while it waits, so that a
// read that blocks ends when the callback answers non-zero. Throws HostError as OpenAvInput does.
AvInput OpenAvUrl(const std::string& url, AVDictionary** options, const AVIOInterruptCB& interrupt,
                  const std::string& doing);

struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if ((context->oformat->flags & AVFMT_NOFILE) == 0) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
// A file being written (avformat_alloc_output_context2, then avio_open); closing without the
// trailer leaves it incomplete, for the caller to remove.
using AvOutput = std::unique_ptr<AVFormatContext, OutputCloser>;

struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using AvCodec = std::unique_ptr<AVCodecContext, CodecCloser>;

struct ParametersFreer {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};
using AvCodecParameters = std::unique_ptr<AVCodecParameters, ParametersFreer>;

struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using AvFrame = std::unique_ptr<AVFrame, FrameFreer>;

struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using AvPacket = std::unique_ptr<AVPacket, PacketFreer>;

struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using AvResampler = std::unique_ptr<SwrContext, ResamplerFreer>;

struct FifoFreer {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using AvAudioFifo = std::unique_ptr<AVAudioFifo, FifoFreer>;

// A new empty frame or packet; throws HostError when out of memory.
AvFrame NewAvFrame();
AvPacket NewAvPacket();

// The one way a decoder is opened: the codec of parameters found, its context made from them,
// adjust(context) before it opens (a packet time base, error checks), then opened. Throws
// HostError no_decoder when the libraries have no decoder for it, else "<doing>: <the library's
// text>".
AvCodec OpenAvDecoder(const AVCodecParameters& parameters, const std::string& doing,
                      const std::string& no_decoder,
                      const std::function<void(AVCodecContext&)>& adjust = {});

// The one resampler to planar float: sound of this layout and format at from_rate made planar
// float at to_rate, each channel kept as it is (no mixing). Throws HostError as OpenAvDecoder.
AvResampler NewFloatPlanesResampler(const AVChannelLayout& layout, AVSampleFormat format,
                                    int from_rate, int to_rate, const std::string& doing);

} // namespace lumora::host
