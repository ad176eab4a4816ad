// The trail and the marks: the picture the module draws into, made ready for each frame as the
// trail says, and written into output buffers. With the clear trail a frame can write only the
// cross marks its sample record places (the boundary header states the rule), so the picture is
// made black again by blacking out the last frame's marks, and an output buffer that still holds
// an earlier frame of the element's (its memory says so, see frame_memory.h) becomes this frame
// by rewriting two frames' marks instead of every pixel.
//
// Frames go out as BGRx (xRGB on a big-endian machine), the module's own pixels, or as I420
// converted as lumora render converts them for its encoders (BT.601, limited range, each chroma
// sample from its 2x2 block, host/src/output/yuv420.h): there the two frames' marks mean the
// 2x2 blocks that hold them are converted again.
#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <span>
#include <vector>

#include "frame/frame_marks.h"
#include "frame/trail.h"
#include "lumora/plugin.h"
#include "output/yuv420.h"

namespace lumora::gst {

class FrameWriter {
  public:
    // A picture of this size, black, with the clear trail.
    void Resize(int width, int height);
    // Black again, with the clear trail: a new show.
    void Restart();
    // The picture's trail, through which the frame driver draws into Picture(): black again
    // before a frame with the clear trail (by erasing the last frame's marks), else the last
    // frame through the trail; clear starts from black after the others.
    host::FrameTrail& PictureTrail() { return trail_; }
    std::span<LumoraPixel> Picture() { return picture_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Writes the frame into buffer (of frames described by info). False if it cannot map it.
    bool Write(GstBuffer* buffer, const GstVideoInfo& info);

    // Frames written so far by replacing marks, and whole.
    uint64_t ByMarks() const { return by_marks_; }
    uint64_t Whole() const { return whole_; }

  private:
    void CopyOut(GstVideoFrame& frame) const;
    void ReplaceMarks(GstVideoFrame& frame, const host::FrameMarks& before,
                      const host::FrameMarks& now) const;
    void ConvertOut(GstVideoFrame& frame);
    void ConvertMarks(GstVideoFrame& frame, const host::FrameMarks& before,
                      const host::FrameMarks& now);

    int width_ = 0;
    int height_ = 0;
    std::vector<LumoraPixel> picture_; // rows of BufferPitch(width): what the module drew
    // With the clear trail, once a frame is drawn: the picture is black but for its marks.
    host::FrameTrail trail_{host::Trail::Clear};
    host::Yuv420Converter converter_;
    uint64_t by_marks_ = 0;
    uint64_t whole_ = 0;
};

} // namespace lumora::gst
