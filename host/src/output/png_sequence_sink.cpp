#include "output/png_sequence_sink.h"

#include <algorithm>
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
    if (finished_) {
        return;
    }
    for (int64_t n = 1; n <= written_; ++n) {
        std::error_code ec;
        fs::remove(FramePath(pattern_, n), ec);
    }
}

void PngSequenceSink::Write(int64_t index, const PictureView& picture, const PictureChanges*) {
    AtomicOutput file(FramePath(pattern_, index + 1), true);
    WritePng(file.TempPath(), picture);
    file.Commit();
    written_ = std::max(written_, index + 1);
}

} // namespace lumora::host
