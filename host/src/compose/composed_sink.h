// The plug-in's marks laid over a backdrop, between the drawing and the output. The drawing's
// buffers hold EmptyPixel where nothing is drawn (the plug-in can never write it), so every
// pixel the plug-in drew, black included, is kept exactly, and only the others show the
// backdrop. A mark that fade has made partly clear (its top byte) lets the backdrop through in
// proportion: alpha = 255 - top byte, the same 3/4 steps as its colours. The backdrop is made
// once; each frame costs one select per pixel (or, with a frame's changes, per changed pixel).
#pragma once

#include <memory>
#include <vector>

#include "compose/backdrop.h"
#include "output/frame_sink.h"

namespace lumora::host {

class ComposedSink final : public FrameSink {
  public:
    ComposedSink(std::unique_ptr<FrameSink> output, Backdrop backdrop);

    // Another backdrop (a live stream's next song, with its title) from the next frame on.
    void SetBackdrop(Backdrop backdrop);
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override;
    void Finish() override { output_->Finish(); }
    // Changes keep their meaning when the picture is not enlarged: the composed picture has the
    // drawing's own rows.
    bool UsesChanges() const override { return output_->UsesChanges(); }
    bool LooksAtFrames() const override { return output_->LooksAtFrames(); }

  private:
    void Prepare(const PictureView& picture);
    LumoraPixel Compose(LumoraPixel mark, size_t at) const;

    std::unique_ptr<FrameSink> output_;
    Backdrop backdrop_;
    int32_t pitch_ = 0;                       // of shown_ and composed_
    std::vector<LumoraPixel> backdrop_words_; // the backdrop in the drawing's rows, premultiplied
    std::vector<LumoraPixel> shown_;          // what an empty pixel shows, as the output takes it
    std::vector<LumoraPixel> composed_;
};

} // namespace lumora::host
