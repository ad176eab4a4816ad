/*
 * Decodes a still picture, from a file or from a packet the caller already holds, into
 * premultiplied 0xAARRGGBB words, and scales such a picture to cover a frame. Both decoding
 * functions feed an FFmpeg decoder until its first frame comes out, then pass that to FromFrame,
 * which checks the size, converts the format and premultiplies. FillFrame takes the result and
 * relies on it being premultiplied. Each call sets up its own decoder or scaler and frees it on
 * return or on a throw.
 */
#include "compose/picture_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "av/av_error.h"
#include "av/av_handles.h"
#include "base/host_error.h"

namespace lumora::host {

namespace {

// Gives unique_ptr the right way to free a scaler, so the throws between creating and using one
// leak nothing.
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

// A pixel word 0xAARRGGBB lies in memory as B, G, R, A on the machines this runs on.
static_assert(std::endian::native == std::endian::little);

// Premultiplies straight 0xAARRGGBB words in place.
void Premultiply(std::vector<uint32_t>& pixels) {
    for (uint32_t& p : pixels) {
        const uint32_t a = p >> 24;
        // Opaque pixels would come out unchanged, so they are skipped.
        if (a == 255) {
            continue;
        }
        // Adding 127 rounds to nearest, and no channel can exceed its alpha: 0x80FF0000 has alpha
        // 128, so red becomes (255 * 128 + 127) / 255 = 128 and the word 0x80800000. Alpha 0
        // clears the whole word.
        const auto scale = [&](uint32_t c) { return (c * a + 127) / 255; };
        p = a << 24 | scale((p >> 16) & 0xFFU) << 16 | scale((p >> 8) & 0xFFU) << 8 |
            scale(p & 0xFFU);
    }
}

// Any decoded frame as premultiplied words.
Picture FromFrame(const AVFrame& frame, const std::string& what) {
    if (frame.width < 1 || frame.height < 1) {
        throw HostError("cannot read " + what + ": it has no pixels");
    }
    // Widened before multiplying, so large sides cannot overflow int, and checked before the
    // pixels are allocated.
    if (static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) > MaxPicturePixels) {
        throw HostError("cannot read " + what + ": it is " + std::to_string(frame.width) + "x" +
                        std::to_string(frame.height) + " pixels, more than the " +
                        std::to_string(MaxPicturePixels >> 20) + " megapixels a picture may have");
    }
    // Source and target have the same size, so only the pixel format changes. BGRA is the byte
    // order in which a little-endian machine stores the words 0xAARRGGBB.
    Scaler scaler(sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_BGRA, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
        nullptr, nullptr));
    if (!scaler) {
        throw HostError("cannot read " + what + ": its pixel format cannot be converted");
    }
    Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.pixels.data()), nullptr, nullptr,
                          nullptr};
    // BGRA is packed into a single plane, with 4 bytes a pixel and no padding between rows, which
    // matches the vector's layout.
    int strides[4] = {frame.width * 4, 0, 0, 0};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    // The converter gives straight alpha, and 255 for formats that have none, so ordinary
    // photographs pass through untouched.
    Premultiply(picture.pixels);
    return picture;
}

// The decoder's next frame: true with one, false when it wants more packets.
bool ReceiveFrame(AVCodecContext& decoder, AVFrame& frame, const std::string& doing) {
    const int got = avcodec_receive_frame(&decoder, &frame);
    // After draining, the end of the stream also answers false; the callers then report that there
    // was no picture. Other errors go to CheckAv.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
        return false;
    }
    CheckAv(got, doing);
    return true;
}

} // namespace

Picture DecodePicturePacket(const AVCodecParameters& stream, const AVPacket& packet,
                            const std::string& what) {
    QuietAvLog();
    const std::string doing = "cannot read " + what;
    AvCodec decoder = OpenAvDecoder(stream, doing, doing + ": no decoder for its format");
    AvFrame frame = NewAvFrame();
    CheckAv(avcodec_send_packet(decoder.get(), &packet), doing);
    // A null packet tells the decoder that no more input follows, so it releases a frame it may be
    // holding back.
    CheckAv(avcodec_send_packet(decoder.get(), nullptr), doing);
    if (!ReceiveFrame(*decoder, *frame, doing)) {
        throw HostError(doing + ": no picture in it");
    }
    return FromFrame(*frame, what);
}

Picture DecodePictureFile(const std::filesystem::path& path, const std::string& what) {
    QuietAvLog();
    const std::string doing = "cannot read " + what;
    const AvInput input = OpenAvInput(path, doing);
    AVFormatContext* const opened = input.get();
    // FFmpeg presents a still image as a video stream, so a file without one is not a picture.
    const int stream = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        throw HostError(doing + ": not a picture");
    }
    AvCodec decoder = OpenAvDecoder(*opened->streams[stream]->codecpar, doing,
                                    doing + ": no decoder for its format");
    AvPacket packet = NewAvPacket();
    AvFrame frame = NewAvFrame();
    // Stops at the first decoded frame; later frames, as in an animation, are not read.
    for (;;) {
        const int read = av_read_frame(opened, packet.get());
        if (read == AVERROR_EOF) {
            break;
        }
        CheckAv(read, doing);
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // Released before the result is checked, so the packet is empty for the next read; the
            // decoder keeps its own reference to the data it needs.
            av_packet_unref(packet.get());
            CheckAv(sent, doing);
            if (ReceiveFrame(*decoder, *frame, doing)) {
                return FromFrame(*frame, what);
            }
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The file has ended without a frame, but a decoder with a delay may still hold one.
    CheckAv(avcodec_send_packet(decoder.get(), nullptr), doing);
    if (!ReceiveFrame(*decoder, *frame, doing)) {
        throw HostError(doing + ": no picture in it");
    }
    return FromFrame(*frame, what);
}

Picture FillFrame(const Picture& picture, int32_t width, int32_t height) {
    // The largest part of the picture with the frame's shape, centred.
    int32_t crop_width = picture.width;
    int32_t crop_height = picture.height;
    // Comparing the shapes by cross-multiplying in 64 bits avoids both division and overflow. A
    // wider picture loses its sides: 3000x1000 into a square keeps 1000 columns from column 1000.
    // Otherwise top and bottom go: 4000x3000 into 1920x1080 keeps 2250 rows from row 375.
    if (int64_t{picture.width} * height > int64_t{picture.height} * width) {
        // Extreme shapes can round to 0, which the scaler could not take: 1000x1 into 100x1000
        // gives 0.1, raised to 1.
        crop_width = std::max<int32_t>(
            1, static_cast<int32_t>(std::lround(double(picture.height) * width / height)));
    } else {
        crop_height = std::max<int32_t>(
            1, static_cast<int32_t>(std::lround(double(picture.width) * height / width)));
    }
    const int32_t left = (picture.width - crop_width) / 2;
    const int32_t top = (picture.height - crop_height) / 2;
    // Premultiplied words scale as they are: every channel is weighted alike.
    Scaler scaler(sws_getContext(crop_width, crop_height, AV_PIX_FMT_BGRA, width, height,
                                 AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                                 nullptr));
    if (!scaler) {
        throw HostError("cannot scale a background picture to " + std::to_string(width) + "x" +
                        std::to_string(height));
    }
    Picture filled;
    filled.width = width;
    filled.height = height;
    filled.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The crop needs no copy: the pointer starts at its first pixel, and the stride stays that of
    // the full picture, so each step down skips the columns cut off.
    const uint8_t* source[4] = {
        reinterpret_cast<const uint8_t*>(picture.pixels.data() +
                                         static_cast<size_t>(top) * picture.width + left),
        nullptr, nullptr, nullptr};
    const int source_strides[4] = {picture.width * 4, 0, 0, 0};
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(filled.pixels.data()), nullptr, nullptr,
                          nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(scaler.get(), source, source_strides, 0, crop_height, planes, strides);
    return filled;
}

} // namespace lumora::host
