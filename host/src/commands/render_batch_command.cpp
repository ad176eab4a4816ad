// lumora render with several inputs: each rendered to its own outputs, --jobs at a time. A loaded
// module holds one show, so each worker drives a copy of the module of its own. An input that
// fails is reported and the others go on; an input whose output exists (without -y), or that
// another process is writing, is skipped.
// At the end, the counts; the status is a failure if any input failed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/report.h"
#include "commands/commands.h"
#include "commands/render_one.h"
#include "encoder/video_format.h"
#include "output/atomic_output.h"
#include "output/output_format.h"
#include "output/output_lock.h"
#include "render/batch_report.h"
#include "render/progress_bar.h"

namespace lumora::host {

namespace {

struct BatchCounts {
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    std::atomic<int> skipped{0};
    std::atomic<bool> interrupted{false};
};

// The existing outputs are found before the input is even opened.
void CheckOutputsFree(const RenderOptions& render) {
    if (IsVideo(render.format)) {
        CheckOverwrite(render.output, render.force);
    }
    if (!render.sheet.empty()) {
        CheckOverwrite(render.sheet, render.force);
    }
}

std::optional<uintmax_t> OutputSize(const RenderOptions& render) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(render.output, ec);
    return IsVideo(render.format) && !ec ? std::optional(size) : std::nullopt;
}

// Renders one input of the batch and counts what became of it.
void RenderInput(const PluginModule& module, const RenderOptions& render, int place,
                 BatchReport& report, BatchCounts& counts) {
    const BatchFile file{place, render.audio,
                         render.format == OutputFormat::Null ? render.sheet : render.output};
    try {
        CheckOutputsFree(render);
        const auto started = std::chrono::steady_clock::now();
        const std::string summary =
            RenderOne(module, render, [&](int64_t frames) { return report.Started(file, frames); });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ++counts.done;
        report.Done(file, summary, OutputSize(render), seconds);
    } catch (const Interrupted&) {
        counts.interrupted = true;
    } catch (const OutputBusy& e) {
        ++counts.skipped;
        report.Skipped(file, SkipReason::Busy, e.what());
    } catch (const OutputExists& e) {
        ++counts.skipped;
        report.Skipped(file, SkipReason::Exists, e.what());
    } catch (...) {
        ++counts.failed;
        report.Failed(file, CurrentFailure().what);
    }
}

} // namespace

int RunRenderBatch(const RenderBatch& batch) {
    const size_t files = batch.renders.size();
    const std::unique_ptr<BatchReport> report =
        batch.progress == ProgressStyle::Json
            ? MakeJsonReport(stderr)
            : MakeHumanReport(static_cast<int>(files), StderrIsTerminal());
    BatchCounts counts;
    const auto totals = [&] {
        return BatchTotals{static_cast<int>(files), counts.done, counts.failed, counts.skipped,
                           counts.interrupted};
    };
    if (files == 0) { // a worker's share of a list shorter than the number of workers
        report->Finished(totals());
        return ExitSuccess;
    }
    const size_t workers = std::min(files, static_cast<size_t>(std::max(batch.jobs, 1)));
    // Every render of a batch names the same module; without it nothing can be rendered.
    const std::filesystem::path module_path = PluginPath(batch.renders.front().plugin);
    std::vector<std::unique_ptr<PluginModule>> modules;
    for (size_t w = 0; w < workers; ++w) {
        modules.push_back(std::make_unique<PluginModule>(
            module_path, w == 0 ? PluginModule::Copy::Shared : PluginModule::Copy::Private));
    }

    std::atomic<size_t> next{0};
    const auto work = [&](size_t w) {
        for (size_t i = next++; i < files && !counts.interrupted; i = next++) {
            const int place = i < batch.places.size() ? batch.places[i] : static_cast<int>(i) + 1;
            RenderInput(*modules[w], batch.renders[i], place, *report, counts);
        }
    };
    std::vector<std::jthread> threads;
    for (size_t w = 1; w < workers; ++w) {
        threads.emplace_back(work, w);
    }
    work(0);
    threads.clear();

    report->Finished(totals());
    if (counts.interrupted) {
        if (batch.progress == ProgressStyle::Human) {
            throw Interrupted("interrupted (" + CountsText(totals()) +
                              "); the inputs being rendered left nothing");
        }
        return ExitInterrupted; // the summary said so
    }
    return counts.failed > 0 ? ExitFailure : ExitSuccess;
}

} // namespace lumora::host
