// The output file of a video: a container (MP4, Matroska, WebM or GIF) written through
// libavformat, its streams, and packets put in order of time across the streams.
#pragma once

#include <filesystem>
#include <string>

#include "av/av_handles.h"
#include "output/output_format.h"

namespace lumora::host {

class MediaFile {
  public:
    // Opens path for writing; name is how messages call the output.
    MediaFile(OutputFormat format, const std::filesystem::path& path, std::string name);

    // Whether encoders must put their set-up in the stream's header (AV_CODEC_FLAG_GLOBAL_HEADER).
    bool WantsGlobalHeaders() const;
    // A stream for an open encoder; every stream before Start.
    AVStream* AddStream(const AVCodecContext& encoder);
    // Writes the header (an MP4 then keeps room to move its index to the front).
    void Start();
    // Puts an encoded packet of stream in (timestamps in the encoder's time base).
    void Write(AVPacket& packet, const AVCodecContext& encoder, const AVStream& stream);
    // Writes the trailer and closes the file; it is complete when this returns.
    void Finish();

    const std::string& Name() const { return name_; }

  private:
    OutputFormat format_;
    std::string name_;
    AvOutput output_;
};

// An open encoder and its stream in a file: frames in, packets out into the file.
class EncodedStream {
  public:
    EncodedStream(MediaFile& file, AvCodec encoder);
    AVCodecContext& Encoder() { return *encoder_; }
    // Encodes frame (null: no more frames; the encoder gives out what it holds) and writes every
    // packet that is ready.
    void Encode(const AVFrame* frame);

  private:
    MediaFile& file_;
    AvCodec encoder_;
    AVStream* stream_;
    AvPacket packet_ = NewAvPacket();
};

} // namespace lumora::host
