// -o frames/%05d.png: one PNG per frame, numbered from 1. Every frame is written under a
// temporary name and all of them are renamed at Finish, so a render that fails or is interrupted
// leaves no frame under its name and overwrites none of an earlier sequence's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "output/atomic_output.h"
#include "output/frame_sink.h"

namespace lumora::host {

class PngSequenceSink final : public FrameSink {
  public:
    // Makes the directory when missing and refuses, before anything is drawn, to overwrite any
    // of the frames' names unless force.
    PngSequenceSink(std::string pattern, int64_t frames, bool force);
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override;
    void Finish() override {}
    // Puts every frame under its name (after Finish, once the render has succeeded).
    void Commit();
    // Removes the frames' temporary files, and the directory when it made it and it is empty.
    ~PngSequenceSink() override;
    PngSequenceSink(const PngSequenceSink&) = delete;
    PngSequenceSink& operator=(const PngSequenceSink&) = delete;

  private:
    std::string pattern_;
    std::filesystem::path made_directory_; // empty: it was there already
    std::vector<std::unique_ptr<AtomicOutput>> frames_;
    bool committed_ = false;
};

} // namespace lumora::host
