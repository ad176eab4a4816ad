/*
 * Opens inputs, a decoder and a resampler through the FFmpeg libraries and hands each back in the
 * owner that frees it. An object goes into its owner before the later setup calls are checked, so
 * a CheckAv that throws part way still frees it. Both ways of opening an input run QuietAvLog
 * first, so the log callback and the allocation limit hold before any bytes are read.
 */
#include "av/av_handles.h"

#include "av/av_error.h"
#include "base/host_error.h"

namespace lumora::host {

void InputCloser::operator()(AVFormatContext* context) const {
    // Comes before the close because the address is the key of the count: once freed, it could be
    // given to another context. For an input that was not watched this erases nothing.
    UnwatchAvErrors(context);
    avformat_close_input(&context);
}

AvInput OpenAvInput(const std::filesystem::path& path, const std::string& doing,
                    WatchErrors watch) {
    QuietAvLog();
    AVFormatContext* input = CheckAlloc(avformat_alloc_context(), doing);
    // avformat_open_input frees the context on failure and sets input to null, so the address is
    // kept here to end the watch with.
    const void* const watched = input;
    if (watch == WatchErrors::Yes) {
        // From the start: a damaged part the demuxer skips while it probes the file counts.
        WatchAvErrors(watched);
    }
    const int opened =
        avformat_open_input(&input, ("file:" + path.string()).c_str(), nullptr, nullptr);
    if (opened < 0) { // the context is freed
        UnwatchAvErrors(watched);
        CheckAv(opened, doing);
    }
    AvInput owned(input);
    CheckAv(avformat_find_stream_info(input, nullptr), doing);
    return owned;
}

AvInput OpenAvUrl(const std::string& url, AVDictionary** options, const AVIOInterruptCB& interrupt,
                  const std::string& doing) {
    QuietAvLog();
    AVFormatContext* input = CheckAlloc(avformat_alloc_context(), doing);
    // Set before the opening, so that a connection that hangs can be interrupted too, not just
    // later reads.
    input->interrupt_callback = interrupt;
    const int opened = avformat_open_input(&input, url.c_str(), nullptr, options);
    if (opened < 0) { // the context is freed
        CheckAv(opened, doing);
    }
    AvInput owned(input);
    CheckAv(avformat_find_stream_info(input, nullptr), doing);
    return owned;
}

AvFrame NewAvFrame() {
    return AvFrame(CheckAlloc(av_frame_alloc(), "cannot make a frame"));
}

AvPacket NewAvPacket() {
    return AvPacket(CheckAlloc(av_packet_alloc(), "cannot make a packet"));
}

AvCodec OpenAvDecoder(const AVCodecParameters& parameters, const std::string& doing,
                      const std::string& no_decoder,
                      const std::function<void(AVCodecContext&)>& adjust) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr) {
        throw HostError(no_decoder);
    }
    AvCodec decoder(CheckAlloc(avcodec_alloc_context3(codec), doing));
    CheckAv(avcodec_parameters_to_context(decoder.get(), &parameters), doing);
    // Runs after the parameters are copied in, so they cannot overwrite what it sets.
    if (adjust) {
        adjust(*decoder);
    }
    CheckAv(avcodec_open2(decoder.get(), codec, nullptr), doing);
    return decoder;
}

AvResampler NewFloatPlanesResampler(const AVChannelLayout& layout, AVSampleFormat format,
                                    int from_rate, int to_rate, const std::string& doing) {
    AVChannelLayout copy{}; // the library's call takes it unqualified
    CheckAv(av_channel_layout_copy(&copy, &layout), doing);
    SwrContext* made = nullptr;
    const int set = swr_alloc_set_opts2(&made, &copy, AV_SAMPLE_FMT_FLTP, to_rate, &copy, format,
                                        from_rate, 0, nullptr);
    // Freed before set is checked, since a throw there would leak a custom layout's channel map.
    av_channel_layout_uninit(&copy);
    AvResampler resampler(made);
    CheckAv(set, doing);
    CheckAv(swr_init(made), doing);
    return resampler;
}

} // namespace lumora::host
