#include "frame_writer.h"

#include <algorithm>
#include <cstring>

#include "frame/frame_buffer.h"
#include "frame/frame_marks.h"
#include "frame_memory.h"

namespace lumora::gst {

using host::BufferPitch;
using host::Trail;

void FrameWriter::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    picture_.assign(static_cast<size_t>(BufferPitch(width)) * static_cast<size_t>(height), 0);
    trail_ = host::FrameTrail(Trail::Clear);
}

void FrameWriter::Restart() {
    std::fill(picture_.begin(), picture_.end(), 0);
    trail_ = host::FrameTrail(Trail::Clear);
}

// Writes the picture's columns 0..width-1 into the output, every row.
void FrameWriter::CopyOut(GstVideoFrame& frame) const {
    const auto width = static_cast<size_t>(width_);
    const auto pitch = static_cast<size_t>(BufferPitch(width_));
    const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    auto* out = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    for (size_t y = 0; y < static_cast<size_t>(height_); ++y) {
        std::memcpy(out + y * stride, picture_.data() + y * pitch, width * sizeof(LumoraPixel));
    }
}

// An output buffer that holds the frame `before` (black but for its marks) becomes this frame
// (black but for the marks of now): the old marks black, the new ones from the picture.
void FrameWriter::ReplaceMarks(GstVideoFrame& frame, const host::FrameMarks& before,
                               const host::FrameMarks& now) const {
    const auto pitch = static_cast<size_t>(BufferPitch(width_));
    const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    auto* out = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const auto at = [&](int32_t row, int32_t column) {
        return reinterpret_cast<LumoraPixel*>(out + static_cast<size_t>(row) * stride) + column;
    };
    before.ForEach([&](int32_t row, int32_t column) {
        if (column < width_) {
            *at(row, column) = 0;
        }
    });
    const LumoraPixel* picture = picture_.data();
    now.ForEach([&](int32_t row, int32_t column) {
        if (column < width_) {
            *at(row, column) =
                picture[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)];
        }
    });
}

host::Yuv420Planes Planes(GstVideoFrame& frame) {
    return {static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
            static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1)),
            static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2)),
            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1),
            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 2)};
}

// The whole picture converted into the I420 output.
void FrameWriter::ConvertOut(GstVideoFrame& frame) {
    const host::PictureView view{picture_.data(), width_, height_, BufferPitch(width_)};
    converter_.Convert(view, nullptr, Planes(frame));
}

// An I420 output that holds the conversion of the frame `before` becomes this frame's: the
// blocks that hold a mark of either frame are converted again from the picture.
void FrameWriter::ConvertMarks(GstVideoFrame& frame, const host::FrameMarks& before,
                               const host::FrameMarks& now) {
    const host::PictureView view{picture_.data(), width_, height_, BufferPitch(width_)};
    converter_.StartChanges(view);
    converter_.MarkChanges([&](auto changed) {
        before.ForEach(changed);
        now.ForEach(changed);
    });
    converter_.ConvertChanges(view, Planes(frame));
}

bool FrameWriter::Write(GstBuffer* buffer, const GstVideoInfo& info) {
    // What the buffer holds, asked before mapping it: our own mapping for writing forgets it.
    GstMemory* memory =
        gst_buffer_n_memory(buffer) == 1 ? gst_buffer_peek_memory(buffer, 0) : nullptr;
    const FrameContent* known = KnownContent(memory);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE)) {
        return false;
    }
    const int format = GST_VIDEO_INFO_FORMAT(&info);
    const bool i420 = format == GST_VIDEO_FORMAT_I420;
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const host::FrameMarks* marks = trail_.Marks();
    const bool replace = marks != nullptr && known != nullptr && known->format == format &&
                         known->width == width_ && known->height == height_ &&
                         known->stride == stride;
    if (replace) {
        const host::FrameMarks before{known->record, width_, height_};
        if (i420) {
            ConvertMarks(frame, before, *marks);
        } else {
            ReplaceMarks(frame, before, *marks);
        }
        ++by_marks_;
    } else {
        if (i420) {
            ConvertOut(frame);
        } else {
            CopyOut(frame);
        }
        ++whole_;
    }
    gst_video_frame_unmap(&frame);
    if (marks != nullptr) {
        SetKnownContent(memory, FrameContent{format, width_, height_, stride, marks->record});
    }
    return true;
}

} // namespace lumora::gst
