// lumora render with several inputs: each rendered to its own outputs, --jobs at a time. A loaded
// module holds one show, so each worker drives a copy of the module of its own. An input that
// fails is reported and the others go on; an input whose output exists (without -y) is skipped.
// At the end, the counts; the status is a failure if any input failed.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/report.h"
#include "commands/commands.h"
#include "commands/render_one.h"
#include "output/atomic_output.h"
#include "output/output_format.h"
#include "render/batch_progress.h"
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

// Renders one input of the batch and counts what became of it.
void RenderInput(const PluginModule& module, const RenderOptions& render, BatchProgress& progress,
                 BatchCounts& counts) {
    const std::string& label = render.audio;
    bool started = false;
    try {
        CheckOutputsFree(render);
        const std::string summary = RenderOne(module, render, [&](int64_t frames) {
            started = true;
            return progress.Start(label, frames);
        });
        ++counts.done;
        progress.Print(stdout, summary);
    } catch (const Interrupted&) {
        counts.interrupted = true;
    } catch (const OutputExists& e) {
        ++counts.skipped;
        progress.Print(stderr, ProblemLine("skipped " + label + ": " + e.what()));
    } catch (...) {
        ++counts.failed;
        progress.Print(stderr, ProblemLine(label + ": " + CurrentFailure().what));
    }
    if (!started) {
        progress.CountFinished();
    }
}

std::string CountsText(const BatchCounts& counts, size_t files) {
    return std::to_string(files) + " files: " + std::to_string(counts.done) + " done, " +
           std::to_string(counts.failed) + " failed, " + std::to_string(counts.skipped) +
           " skipped";
}

} // namespace

int RunRenderBatch(const RenderBatch& batch) {
    const size_t files = batch.renders.size();
    const size_t workers = std::min(files, static_cast<size_t>(std::max(batch.jobs, 1)));
    // Every render of a batch names the same module; without it nothing can be rendered.
    const std::filesystem::path module_path = PluginPath(batch.renders.front().plugin);
    std::vector<std::unique_ptr<PluginModule>> modules;
    for (size_t w = 0; w < workers; ++w) {
        modules.push_back(std::make_unique<PluginModule>(
            module_path, w == 0 ? PluginModule::Copy::Shared : PluginModule::Copy::Private));
    }

    BatchProgress progress(static_cast<int>(files), StderrIsTerminal());
    BatchCounts counts;
    std::atomic<size_t> next{0};
    const auto work = [&](size_t w) {
        for (size_t i = next++; i < files && !counts.interrupted; i = next++) {
            RenderInput(*modules[w], batch.renders[i], progress, counts);
        }
    };
    std::vector<std::jthread> threads;
    for (size_t w = 1; w < workers; ++w) {
        threads.emplace_back(work, w);
    }
    work(0);
    threads.clear();

    progress.Clear();
    if (counts.interrupted) {
        throw Interrupted("interrupted (" + CountsText(counts, files) +
                          "); the inputs being rendered left nothing");
    }
    std::printf("%s%s\n", CountsText(counts, files).c_str(),
                counts.skipped > 0 ? " (their output exists; -y overwrites)" : "");
    return counts.failed > 0 ? ExitFailure : ExitSuccess;
}

} // namespace lumora::host
