// -o frames/%05d.png: one PNG per frame, numbered from 1. Each file is written under a
// temporary name and renamed when complete; a render that fails before the end (damaged input,
// a full disk, Ctrl-C) takes back the frames it wrote.
#pragma once

#include <string>

#include "output/frame_sink.h"

namespace lumora::host {

class PngSequenceSink final : public FrameSink {
  public:
    // Makes the directory when missing and refuses, before anything is drawn, to overwrite any
    // of the frames' names unless force.
    PngSequenceSink(std::string pattern, int64_t frames, bool force);
    // Without Finish, removes the frames written.
    ~PngSequenceSink() override;
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override;
    void Finish() override { finished_ = true; }

  private:
    std::string pattern_;
    int64_t written_ = 0; // frames 1..written_ are on disk
    bool finished_ = false;
};

} // namespace lumora::host
