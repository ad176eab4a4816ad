/*
 * Writes each frame as a PNG and holds back the renames until the whole sequence is there. The
 * constructor settles the folder and checks the name of each expected frame; Write encodes a
 * picture to a temporary file and keeps its AtomicOutput in frames_; Commit renames them in the
 * order written.
 */
#include "output/png_sequence_sink.h"

#include <filesystem>
#include <system_error>

#include "base/host_error.h"
#include "output/atomic_output.h"
#include "output/output_format.h"
#include "output/png_io.h"

namespace lumora::host {

namespace fs = std::filesystem;

PngSequenceSink::PngSequenceSink(std::string pattern, int64_t frames, bool force)
    : pattern_(std::move(pattern)) {
    const fs::path first = FramePath(pattern_, 1);
    if (first.has_parent_path()) {
        std::error_code ec;
        // Looked up before create_directories, after which a new folder could not be told from an
        // old one.
        if (!fs::exists(first.parent_path(), ec)) {
            made_directory_ = first.parent_path();
        }
        fs::create_directories(first.parent_path(), ec);
        if (ec) {
            throw HostError("cannot make directory " + first.parent_path().string() + ": " +
                            ec.message());
        }
    }
    for (int64_t n = 1; n <= frames; ++n) {
        CheckOverwrite(FramePath(pattern_, n), force);
    }
}

PngSequenceSink::~PngSequenceSink() {
    // The temporary files go first, because fs::remove fails on a folder that still holds
    // something.
    frames_.clear();
    if (!committed_ && !made_directory_.empty()) {
        std::error_code ec;
        fs::remove(made_directory_, ec); // only when empty
    }
}

void PngSequenceSink::Write(int64_t index, const PictureView& picture, const PictureChanges*) {
    // The folder was made (or found) at the start; one removed since is a fault, not remade.
    auto file = std::make_unique<AtomicOutput>(FramePath(pattern_, index + 1), true, false,
                                               AtomicOutput::Claim::Unlocked);
    WritePng(file->TempPath(), picture);
    // Kept only once WritePng has returned, so Commit never meets a frame whose writing threw.
    frames_.push_back(std::move(file));
}

void PngSequenceSink::Commit() {
    for (const std::unique_ptr<AtomicOutput>& file : frames_) {
        file->Commit();
    }
    committed_ = true;
}

} // namespace lumora::host
