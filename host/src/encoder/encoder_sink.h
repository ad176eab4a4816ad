// Video written in this process through the FFmpeg libraries: the frames encoded as they come
// (or, for a GIF, kept for its palette), the sound muxed in from a file, the file finished by
// Finish. H.264 and VP9 take a yuv420p picture that this sink keeps from frame to frame and
// converts again only where the frame says that pixels changed; the other pictures (with alpha,
// ProRes) are converted whole.
#pragma once

#include <memory>

#include "av/av_handles.h"
#include "encoder/encoder_settings.h"
#include "encoder/gif_palette.h"
#include "encoder/media_file.h"
#include "encoder/scaled_picture.h"
#include "encoder/sound_track.h"
#include "output/frame_sink.h"
#include "output/yuv420.h"

namespace lumora::host {

class EncoderSink final : public FrameSink {
  public:
    // Opens settings.output (which must exist, empty) and the encoders. Throws HostError.
    explicit EncoderSink(const EncoderSettings& settings);
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override;
    void Finish() override;
    bool UsesChanges() const override { return !gif_ && !scaled_; }

  private:
    void WritePicture(int64_t index, const PictureView& picture, const PictureChanges* changes);

    EncoderSettings settings_;
    MediaFile file_;
    EncodedStream video_;
    std::unique_ptr<SoundTrack> sound_;
    std::unique_ptr<GifPalette> gif_;
    AvFrame picture_; // yuv420p, the last frame's, handed to the encoder by reference
    Yuv420Converter converter_;
    std::unique_ptr<ScaledPicture> scaled_; // instead of converter_, for the other pictures
};

} // namespace lumora::host
