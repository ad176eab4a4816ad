/*
 * Turns decoded frames into planes of float samples and appends the two traced channels to the
 * caller's vectors. The constructor fixes the format, rate, channel count and channel indices from
 * the decoder; Append then accepts only frames that match the first three, and reuses one output
 * frame between calls.
 */
#include "audio/trace_channels.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <utility>

#include "av/av_error.h"
#include "av/channel_positions.h"

namespace lumora::host {

TraceChannels::TraceChannels(const AVCodecContext& decoder, std::string doing)
    : doing_(std::move(doing)), format_(decoder.sample_fmt), rate_(decoder.sample_rate),
      channels_(decoder.ch_layout.nb_channels) {
    AVChannelLayout layout{};
    // A layout of unspecified order gives only a channel count, so the converter gets the default
    // layout for it, such as stereo for 2.
    if (decoder.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, channels_);
    } else {
        CheckAv(av_channel_layout_copy(&layout, &decoder.ch_layout), doing_);
    }
    const TracedChannels traced = TracedChannelsOf(decoder.ch_layout);
    upper_ = traced.upper;
    lower_ = traced.lower;
    // The same layout and rate on both sides: only the sample format changes, to planar float.
    converter_ = NewFloatPlanesResampler(layout, format_, rate_, rate_, doing_);
    av_channel_layout_uninit(&layout);
}

bool TraceChannels::Append(const AVFrame& frame, int skip, std::vector<float>& upper,
                           std::vector<float>& lower) {
    if (frame.format != format_ || frame.sample_rate != rate_ ||
        frame.ch_layout.nb_channels != channels_) {
        return false;
    }
    // Here nb_samples serves as the buffer's capacity: frames of 1152, 576 and 1152 samples
    // allocate once.
    if (converted_->nb_samples < frame.nb_samples) {
        av_frame_unref(converted_.get());
        converted_->format = AV_SAMPLE_FMT_FLTP;
        converted_->nb_samples = frame.nb_samples;
        av_channel_layout_default(&converted_->ch_layout, channels_);
        CheckAv(av_frame_get_buffer(converted_.get(), 0), doing_);
    }
    const int got =
        CheckAv(swr_convert(converter_.get(), converted_->extended_data, frame.nb_samples,
                            const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples),
                doing_);
    // Nothing is left past skip, but the format matched, so this still succeeds; with 1024
    // converted and skip 500, 524 are appended.
    if (got <= skip) {
        return true;
    }
    const auto* up = reinterpret_cast<const float*>(converted_->extended_data[upper_]);
    const auto* low = reinterpret_cast<const float*>(converted_->extended_data[lower_]);
    upper.insert(upper.end(), up + skip, up + got);
    lower.insert(lower.end(), low + skip, low + got);
    return true;
}

} // namespace lumora::host
