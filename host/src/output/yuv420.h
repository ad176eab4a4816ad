// The pictures the video encoders take: yuv420p, BT.601 limited range (Y 16..235, U and V
// 16..240), each U and V sample made from the 2x2 block of output pixels that it covers. One
// exact integer conversion of a block serves whole pictures and changed blocks alike, so that
// converting only what changed gives the very bytes of converting everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/pixel_place.h"
#include "output/picture_view.h"

namespace lumora::host {

struct Yuv420Planes {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    ptrdiff_t y_stride = 0;
    ptrdiff_t u_stride = 0;
    ptrdiff_t v_stride = 0;
};

// The block at output (2 bx, 2 by): its four pixels a b / c d give four Y samples and one U and
// one V sample.
void ConvertBlock(LumoraPixel a, LumoraPixel b, LumoraPixel c, LumoraPixel d, uint8_t* y_top,
                  uint8_t* y_bottom, uint8_t* u, uint8_t* v);

class Yuv420Converter {
  public:
    // Writes picture's conversion into out; the output width and height must be even. With
    // changes, out must hold the previous picture's conversion and only the blocks that hold a
    // changed pixel are converted again.
    void Convert(const PictureView& picture, const PictureChanges* changes,
                 const Yuv420Planes& out);

    // The same with changes, in steps, for a caller that comes on the changed pixels one by one
    // (the GStreamer element walks two frames' marks): StartChanges, then MarkChanges(walk),
    // where walk(changed) calls changed(row, column) for each pixel of the picture's buffer that
    // may have changed (past the picture it changes nothing), then ConvertChanges of the same
    // picture. The marking keeps its state in locals, which the walk's stores cannot touch.
    void StartChanges(const PictureView& picture) { Prepare(picture); }
    template <typename WalkFn> void MarkChanges(WalkFn&& walk) {
        const int32_t width = prepared_.width;
        const int32_t height = prepared_.height;
        if (prepared_.scale != 1) {
            walk([&](int32_t row, int32_t column) {
                if (column < width && row < height) {
                    ChangedScaled(row, column);
                }
            });
            return;
        }
        const auto wide = static_cast<size_t>(blocks_wide_);
        uint8_t* marked = marked_.data();
        std::vector<uint32_t>& blocks = blocks_;
        walk([&](int32_t row, int32_t column) {
            if (column >= width || row >= height) {
                return;
            }
            const size_t block =
                static_cast<size_t>(row / 2) * wide + static_cast<size_t>(column / 2);
            if (marked[block] == 0) { // the usual case: one block
                marked[block] = 1;
                blocks.push_back(
                    PixelPlace(static_cast<uint32_t>(row / 2), static_cast<uint32_t>(column / 2)));
            }
        });
    }
    void ConvertChanges(const PictureView& picture, const Yuv420Planes& out);

    // Blocks converted by the last Convert (every block when it had no changes).
    size_t LastBlocks() const { return last_blocks_; }

  private:
    void Prepare(const PictureView& picture);
    void ConvertWhole(const PictureView& picture, const Yuv420Planes& out);
    void ChangedScaled(int32_t row, int32_t column);

    PictureView prepared_;        // the geometry the tables below are for
    std::vector<size_t> rows_;    // output row -> offset of its buffer row
    std::vector<size_t> columns_; // output column -> buffer column
    int32_t blocks_wide_ = 0;
    std::vector<uint8_t> marked_;  // one flag per block, all clear between calls
    std::vector<uint32_t> blocks_; // the marked blocks' places
    size_t last_blocks_ = 0;
};

} // namespace lumora::host
