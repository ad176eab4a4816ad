// --progress json: one JSON object a line on stderr for each event of a batch, for a batch engine
// or a script to read. Every object has "event" and "time" (seconds since 1970); a file's events
// have its "place" in the whole list and its "input":
//   started   output, frames
//   progress  frames (written so far), total, fps, eta (seconds left); at most once a second
//   done      output, size (bytes, when the output is one file), seconds
//   skipped   output, reason ("exists" or "busy"), message
//   failed    message (the one line a single render would print)
//   summary   files, done, failed, skipped, interrupted
#include <chrono>
#include <cmath>
#include <mutex>

#include <nlohmann/json.hpp>

#include "render/batch_report.h"

namespace lumora::host {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Bytes that are not UTF-8 (a file name is any bytes) are replaced rather than refused.
class JsonLines {
  public:
    explicit JsonLines(std::FILE* stream) : stream_(stream) {}
    void Write(Json event) {
        const std::string line =
            event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        const std::lock_guard lock(mutex_);
        std::fputs(line.c_str(), stream_);
        std::fflush(stream_);
    }

  private:
    std::FILE* stream_;
    std::mutex mutex_;
};

Json FileEvent(const char* name, const BatchFile& file) {
    return Json{{"event", name}, {"time", Now()}, {"place", file.place}, {"input", file.input}};
}

class JsonProgress : public RenderProgress {
  public:
    JsonProgress(JsonLines& lines, BatchFile file, int64_t total)
        : lines_(lines), file_(std::move(file)), total_(total), start_(Clock::now()),
          last_(start_) {}
    void Update(int64_t done) override {
        const auto now = Clock::now();
        if (now - last_ < std::chrono::seconds(1)) {
            return;
        }
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        Json event = FileEvent("progress", file_);
        event["frames"] = done;
        event["total"] = total_;
        event["fps"] = std::round(fps * 10) / 10;
        event["eta"] = fps > 0
                           ? Json(std::round(static_cast<double>(total_ - done) / fps * 10) / 10)
                           : Json(nullptr);
        lines_.Write(std::move(event));
    }
    void Finish() override {}

  private:
    JsonLines& lines_;
    BatchFile file_;
    int64_t total_;
    Clock::time_point start_;
    Clock::time_point last_;
};

class JsonReport : public BatchReport {
  public:
    explicit JsonReport(std::FILE* stream) : lines_(stream) {}

    std::unique_ptr<RenderProgress> Started(const BatchFile& file, int64_t frames) override {
        Json event = FileEvent("started", file);
        event["output"] = file.output;
        event["frames"] = frames;
        lines_.Write(std::move(event));
        return std::make_unique<JsonProgress>(lines_, file, frames);
    }
    void Done(const BatchFile& file, const std::string&, std::optional<uintmax_t> size,
              double seconds) override {
        Json event = FileEvent("done", file);
        event["output"] = file.output;
        if (size) {
            event["size"] = *size;
        }
        event["seconds"] = std::round(seconds * 1000) / 1000;
        lines_.Write(std::move(event));
    }
    void Skipped(const BatchFile& file, SkipReason reason, const std::string& why) override {
        Json event = FileEvent("skipped", file);
        event["output"] = file.output;
        event["reason"] = reason == SkipReason::Busy ? "busy" : "exists";
        event["message"] = why;
        lines_.Write(std::move(event));
    }
    void Failed(const BatchFile& file, const std::string& message) override {
        Json event = FileEvent("failed", file);
        event["message"] = message;
        lines_.Write(std::move(event));
    }
    void Finished(const BatchTotals& totals) override {
        lines_.Write(Json{{"event", "summary"},
                          {"time", Now()},
                          {"files", totals.files},
                          {"done", totals.done},
                          {"failed", totals.failed},
                          {"skipped", totals.skipped},
                          {"interrupted", totals.interrupted}});
    }

  private:
    JsonLines lines_;
};

} // namespace

std::unique_ptr<BatchReport> MakeJsonReport(std::FILE* stream) {
    return std::make_unique<JsonReport>(stream);
}

} // namespace lumora::host
