// An internet radio station's stream (Icecast or Shoutcast over http:// or https://: MP3, AAC,
// Ogg), opened through FFmpeg with its "now playing" metadata asked for, and decoded frame by
// frame as it arrives. A live stream has no end: this reader only says when the server stops
// sending or the connection fails, for its owner to open it again.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "av/av_handles.h"

namespace lumora::host {

// How long a read may wait for the server before the connection counts as dropped.
inline constexpr int RadioReadTimeoutSeconds = 10;

class AvRadioInput {
  public:
    // Connects, reads the stream's header and opens its decoder; an https:// server is checked
    // (AskPeerCheck, with ca_file). While `stop` is true, every wait inside FFmpeg ends at once.
    // Throws HostError "cannot open radio <url>: ..." (the URL as MaskedUrl shows it) when the
    // server does not answer, refuses, fails its check, or sends no sound FFmpeg decodes.
    AvRadioInput(const std::string& url, const std::atomic<bool>& stop,
                 const std::string& ca_file = {});

    // The decoder's output: sample rate, channel layout and sample format of every frame.
    const AVCodecContext& Decoder() const { return *decoder_; }

    // The next decoded frame into `frame`; false when the server ended the stream. A packet the
    // decoder rejects is passed over (a live stream heals at its next frame). Throws HostError
    // "radio <masked url>: ..." when the connection fails or stalls for RadioReadTimeoutSeconds.
    bool Next(AVFrame& frame);

    // The StreamTitle of the latest metadata the server sent (IcyStreamTitle); nullopt before
    // any, or when the station sends none.
    std::optional<std::string> StreamTitle() const;

    // The station's name from its response headers; "" when it gives none.
    std::string StationName() const;

  private:
    bool Feed();

    std::string shown_; // the masked address, for messages
    AvInput input_;
    AvCodec decoder_;
    AvPacket packet_ = NewAvPacket();
    int stream_ = -1;
    bool draining_ = false;
};

} // namespace lumora::host
