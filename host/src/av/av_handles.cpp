/*
 * Opens FFmpeg inputs and allocates frames and packets, handing each back in an owner that frees
 * it. Both open functions keep the raw context until avformat_open_input succeeds, because that
 * call frees it on failure; only then does an AvInput take it over.
 */
#include "av/av_handles.h"

#include "av/av_error.h"

namespace lumora::host {

void InputCloser::operator()(AVFormatContext* context) const {
    // Unwatched first: once the context is freed, its address may be given to another one.
    UnwatchAvErrors(context);
    avformat_close_input(&context);
}

AvInput OpenAvInput(const std::filesystem::path& path, const std::string& doing,
                    WatchErrors watch) {
    QuietAvLog();
    AVFormatContext* input = CheckAlloc(avformat_alloc_context(), doing);
    // A failed avformat_open_input sets input to null, so the address is kept apart as the key to
    // unwatch.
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
    // Owned before the next check, so that a throw from it closes and unwatches the context.
    AvInput owned(input);
    CheckAv(avformat_find_stream_info(input, nullptr), doing);
    return owned;
}

AvInput OpenAvUrl(const std::string& url, AVDictionary** options, const AVIOInterruptCB& interrupt,
                  const std::string& doing) {
    QuietAvLog();
    AVFormatContext* input = CheckAlloc(avformat_alloc_context(), doing);
    // Set before the open, so that the wait for the connection can be interrupted too.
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

} // namespace lumora::host
