// -o frames/%05d.png: one PNG per frame, numbered from 1. Each file is written under a
// temporary name and renamed when complete.
#pragma once

#include <string>

#include "output/frame_sink.h"

namespace lumora::host {

class PngSequenceSink final : public FrameSink {
  public:
    // Makes the directory when missing and refuses, before anything is drawn, to overwrite any
    // of the frames' names unless force.
    PngSequenceSink(std::string pattern, int64_t frames, bool force);
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override;
    void Finish() override {}

  private:
    std::string pattern_;
};

} // namespace lumora::host
