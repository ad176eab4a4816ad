/*
 * Reports a batch to people: summaries go to stdout, problems to stderr, and both pass through
 * BatchProgress so that they do not mix with its status line. Each file must be counted as
 * finished once, either by its progress handle or by CountUnstarted, and started_ records which of
 * the two applies. Calls may come from several threads.
 */
#include "render/batch_report.h"

#include <mutex>
#include <set>

#include "base/report.h"
#include "render/batch_progress.h"

namespace lumora::host {

namespace {

std::string Label(const BatchFile& file) {
    return file.input.empty() ? "the demo signal" : file.input;
}

// The progress line, the files' lines above it, and the counts on stdout at the end.
class HumanReport : public BatchReport {
  public:
    HumanReport(int files, bool terminal) : progress_(files, terminal) {}

    std::unique_ptr<RenderProgress> Started(const BatchFile& file, int64_t frames) override {
        {
            // This lock covers only started_ and is released before progress_ takes its own, so
            // the two are never held together.
            const std::lock_guard lock(mutex_);
            // Recorded before the handle exists, so a later Done or Failed for this file leaves
            // the counting to the handle.
            started_.insert(file.place);
        }
        return progress_.Start(file.input, frames);
    }
    void Done(const BatchFile& file, const std::string& summary, std::optional<uintmax_t>,
              double) override {
        progress_.Print(stdout, summary);
        CountUnstarted(file);
    }
    void Skipped(const BatchFile& file, SkipReason, const std::string& why) override {
        progress_.Print(stderr, ProblemLine("skipped " + Label(file) + ": " + why));
        CountUnstarted(file);
    }
    void Failed(const BatchFile& file, const std::string& message) override {
        progress_.Print(stderr, ProblemLine(Label(file) + ": " + message));
        CountUnstarted(file);
    }
    void Finished(const BatchTotals& totals) override {
        // Erased first, so that the totals start on a clean line.
        progress_.Clear();
        if (totals.interrupted) {
            return;
        }
        std::printf("%s%s\n", CountsText(totals).c_str(),
                    totals.skipped > 0 ? " (their output exists; -y overwrites)" : "");
    }

  private:
    // A file that ended before its first frame counts as finished here; one that started counts
    // when its progress goes.
    void CountUnstarted(const BatchFile& file) {
        {
            const std::lock_guard lock(mutex_);
            // If file 3 is skipped without a Started call, 3 is not in the set and the file is
            // counted below; had it started, counting here as well would make it two.
            if (started_.count(file.place) > 0) {
                return;
            }
        }
        progress_.CountFinished();
    }

    BatchProgress progress_;
    std::mutex mutex_;
    std::set<int> started_;
};

} // namespace

std::string CountsText(const BatchTotals& totals) {
    return std::to_string(totals.files) + " files: " + std::to_string(totals.done) + " done, " +
           std::to_string(totals.failed) + " failed, " + std::to_string(totals.skipped) +
           " skipped";
}

// terminal decides only whether the progress line is drawn; summaries, problems and totals are
// printed either way.
std::unique_ptr<BatchReport> MakeHumanReport(int files, bool terminal) {
    return std::make_unique<HumanReport>(files, terminal);
}

} // namespace lumora::host
