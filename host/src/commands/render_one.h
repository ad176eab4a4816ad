// One render of `lumora render`, shared by a single render and a batch: the module is loaded by
// the caller, the audio opened and every output claimed here before the first frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "module/module_loader.h"
#include "render/render_progress.h"

namespace lumora::host {

// Where a render of so many frames reports its progress.
using ProgressFor = std::function<std::unique_ptr<RenderProgress>(int64_t frames)>;

// Renders and commits every output; answers what was written, one line each. Throws HostError
// (OutputExists for an output that may not be overwritten, Interrupted on a signal) with nothing
// left under an output's name.
std::string RenderOne(const PluginModule& module, const RenderOptions& options,
                      const ProgressFor& progress_for);

} // namespace lumora::host
