// What becomes of each file of a batch, told as it happens: for people, the batch's progress line
// with a line for each file above it (BatchProgress); for a batch engine, one JSON object a line
// on stderr. Renders report from their own threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "render/render_progress.h"

namespace lumora::host {

// One file of the batch: its place in the whole list (from 1), its input ("" for the built-in
// signal) and its output.
struct BatchFile {
    int place = 0;
    std::string input;
    std::string output;
};

// Why a file was not rendered: its output exists (without -y), or another process writes it.
enum class SkipReason { Exists, Busy };

struct BatchTotals {
    int files = 0;
    int done = 0;
    int failed = 0;
    int skipped = 0;
    bool interrupted = false;
};

class BatchReport {
  public:
    virtual ~BatchReport() = default;
    // The file starts to render so many frames: the progress its render reports to, until the
    // answer is destroyed.
    virtual std::unique_ptr<RenderProgress> Started(const BatchFile& file, int64_t frames) = 0;
    // summary: what was written, one line each; size: the output's bytes, when it is one file.
    virtual void Done(const BatchFile& file, const std::string& summary,
                      std::optional<uintmax_t> size, double seconds) = 0;
    virtual void Skipped(const BatchFile& file, SkipReason reason, const std::string& why) = 0;
    virtual void Failed(const BatchFile& file, const std::string& message) = 0;
    // The batch ended (all done, or interrupted).
    virtual void Finished(const BatchTotals& totals) = 0;
};

// "5 files: 3 done, 1 failed, 1 skipped".
std::string CountsText(const BatchTotals& totals);

// The human report prints the counts at the end, unless the batch was interrupted: that is the
// caller's failure to report.
std::unique_ptr<BatchReport> MakeHumanReport(int files, bool terminal);
std::unique_ptr<BatchReport> MakeJsonReport(std::FILE* stream);

} // namespace lumora::host
