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

// An I420 output that holds the conversion of the clear trail's frame `before` becomes this
// frame's: every 2x2 block that holds a mark of either frame is converted again from the
// picture (black but for this frame's marks).
void FrameWriter::ConvertMarks(GstVideoFrame& frame, const HostSampleRecord& before) {
    const auto blocks_wide = static_cast<size_t>(width_ / 2);
    marked_.resize(blocks_wide * static_cast<size_t>(height_ / 2));
    const auto mark = [&](int32_t row, int32_t column) {
        if (column >= width_) {
            return;
        }
        const size_t block =
            static_cast<size_t>(row / 2) * blocks_wide + static_cast<size_t>(column / 2);
        if (marked_[block] == 0) {
            marked_[block] = 1;
            blocks_.push_back(static_cast<uint32_t>(row / 2) << 16 |
                              static_cast<uint32_t>(column / 2));
        }
    };
    host::ForEachMarkPixel(before, width_, height_, mark);
    host::ForEachMarkPixel(*marks_, width_, height_, mark);
    const host::Yuv420Planes out = Planes(frame);
    const auto pitch = static_cast<size_t>(BufferPitch(width_));
    const LumoraPixel* picture = picture_.data();
    for (const uint32_t block : blocks_) {
        const auto bx = static_cast<ptrdiff_t>(block & 0xFFFFU);
        const auto by = static_cast<ptrdiff_t>(block >> 16);
        const LumoraPixel* top = picture + static_cast<size_t>(2 * by) * pitch + 2 * bx;
        const LumoraPixel* bottom = top + pitch;
        uint8_t* y = out.y + 2 * by * out.y_stride + 2 * bx;
        host::ConvertBlock(top[0], top[1], bottom[0], bottom[1], y, y + out.y_stride,
                           out.u + by * out.u_stride + bx, out.v + by * out.v_stride + bx);
        marked_[static_cast<size_t>(by) * blocks_wide + static_cast<size_t>(bx)] = 0;
    }
    blocks_.clear();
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
    const bool replace = marks_ && known != nullptr && known->format == format &&
                         known->width == width_ && known->height == height_ &&
                         known->stride == stride;
    if (replace) {
        if (i420) {
            ConvertMarks(frame, known->record);
        } else {
            ReplaceMarks(frame, known->record);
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
    if (marks_) {
        SetKnownContent(memory, FrameContent{format, width_, height_, stride, *marks_});
    }
    return true;
}

} // namespace lumora::gst
