/*
 * Encodes frames as they arrive and keeps the sound in step with them, or gathers the frames first
 * when the output is a GIF. The constructor decides the path: a palette for GIF, a whole-picture
 * conversion for other pixel formats, or the incremental yuv420p converter. Write then follows
 * that choice for each frame, and Finish must come last to empty the encoders and complete the
 * file.
 */
#include "encoder/encoder_sink.h"

#include "av/av_error.h"
#include "encoder/video_codec.h"

namespace lumora::host {

// The members are built in the order they are declared, and video_ relies on that: it needs file_
// to exist and to say whether the format wants global headers.
EncoderSink::EncoderSink(const EncoderSettings& settings)
    : settings_(settings), file_(settings.format, settings.output, settings.name),
      video_(file_, OpenVideoEncoder(settings, file_.WantsGlobalHeaders())) {
    if (!settings.audio.empty() && settings.format != OutputFormat::Gif) {
        sound_ = std::make_unique<SoundTrack>(settings, file_);
    }
    if (settings.format == OutputFormat::Gif) {
        gif_ = std::make_unique<GifPalette>(settings.width, settings.height,
                                            video_.Encoder().time_base);
    } else {
        const AVPixelFormat format = video_.Encoder().pix_fmt;
        if (format != AV_PIX_FMT_YUV420P) {
            scaled_ = std::make_unique<ScaledPicture>(settings.width, settings.height, format,
                                                      settings.alpha);
        }
        picture_ = NewAvFrame();
        picture_->format = format;
        picture_->width = settings.width;
        picture_->height = settings.height;
        CheckAv(av_frame_get_buffer(picture_.get(), 0), "cannot make a picture for the encoder");
    }
    // Started only once the video and any sound track have been set up on the file.
    file_.Start();
}

void EncoderSink::Write(int64_t index, const PictureView& picture, const PictureChanges* changes) {
    if (gif_) {
        gif_->Add(index, picture);
    } else {
        WritePicture(index, picture, changes);
    }
    if (sound_) {
        // Sound is encoded up to the end of the frame just written: at 25 fps, frame 0 brings it
        // to 0.04 s. This keeps the two streams close together in the file.
        sound_->EncodeUntil(static_cast<double>(index + 1) / settings_.fps.Value());
    }
}

// The encoders copy what they are sent before avcodec_send_frame returns, so the picture is
// ours again by the next frame; were it still held, making it writable would copy it first.
void EncoderSink::WritePicture(int64_t index, const PictureView& picture,
                               const PictureChanges* changes) {
    CheckAv(av_frame_make_writable(picture_.get()), "cannot make a picture for the encoder");
    if (scaled_) {
        scaled_->Convert(picture, *picture_);
        picture_->pts = index;
        video_.Encode(picture_.get());
        return;
    }
    const Yuv420Planes planes{picture_->data[0],     picture_->data[1],     picture_->data[2],
                              picture_->linesize[0], picture_->linesize[1], picture_->linesize[2]};
    // Only the changed parts are rewritten, so the planes must still hold the previous frame. That
    // is why one picture is kept for the whole render and not a fresh one made per frame.
    converter_.Convert(picture, changes, planes);
    picture_->pts = index;
    video_.Encode(picture_.get());
}

// The order matters: the GIF's frames reach the encoder only now, then the null frame flushes what
// the encoder holds, then the sound ends, and the file is closed off after both.
void EncoderSink::Finish() {
    if (gif_) {
        gif_->Finish(video_);
    }
    video_.Encode(nullptr);
    if (sound_) {
        sound_->Finish();
    }
    file_.Finish();
}

} // namespace lumora::host
