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
    marks_.reset();
    trail_ = Trail::Clear;
}

void FrameWriter::Restart() {
    std::fill(picture_.begin(), picture_.end(), 0);
    marks_.reset();
    trail_ = Trail::Clear;
}

void FrameWriter::SetTrail(Trail trail) {
    if (trail == Trail::Clear && trail_ != Trail::Clear) {
        // The other trails leave the picture as it was; clear starts from black.
        std::fill(picture_.begin(), picture_.end(), 0);
    }
    if (trail != Trail::Clear) {
        marks_.reset();
    }
    trail_ = trail;
}

void FrameWriter::Ready() {
    if (trail_ != Trail::Clear) {
        host::ApplyTrail(trail_, picture_, picture_);
        return;
    }
    if (marks_) {
        const auto pitch = static_cast<size_t>(BufferPitch(width_));
        LumoraPixel* picture = picture_.data();
        host::ForEachMarkPixel(*marks_, width_, height_, [&](int32_t row, int32_t column) {
            picture[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)] = 0;
        });
    }
}

void FrameWriter::Drawn(const HostSampleRecord& record) {
    if (trail_ == Trail::Clear) {
        marks_ = record;
    }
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

// An output buffer that holds the clear trail's frame `before` becomes this frame (black but
// for the marks of marks_): the old marks black, the new ones from the picture.
void FrameWriter::ReplaceMarks(GstVideoFrame& frame, const HostSampleRecord& before) const {
    const auto pitch = static_cast<size_t>(BufferPitch(width_));
    const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    auto* out = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const auto at = [&](int32_t row, int32_t column) {
        return reinterpret_cast<LumoraPixel*>(out + static_cast<size_t>(row) * stride) + column;
    };
    host::ForEachMarkPixel(before, width_, height_, [&](int32_t row, int32_t column) {
        if (column < width_) {
            *at(row, column) = 0;
        }
    });
    const LumoraPixel* picture = picture_.data();
    host::ForEachMarkPixel(*marks_, width_, height_, [&](int32_t row, int32_t column) {
        if (column < width_) {
            *at(row, column) =
                picture[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)];
        }
    });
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
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const bool replace = marks_ && known != nullptr && known->width == width_ &&
                         known->height == height_ && known->stride == stride;
    if (replace) {
        ReplaceMarks(frame, known->record);
        ++by_marks_;
    } else {
        CopyOut(frame);
        ++whole_;
    }
    gst_video_frame_unmap(&frame);
    if (marks_) {
        SetKnownContent(memory, FrameContent{width_, height_, stride, *marks_});
    }
    return true;
}

} // namespace lumora::gst
