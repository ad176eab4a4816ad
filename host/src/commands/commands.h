// What each subcommand does once the command line is read. Each answers the exit status of a
// success; a failure throws HostError (Interrupted on a signal), which main() reports.
#pragma once

#include "cli/command_line.h"

namespace lumora::host {

int RunInfoCommand(const InfoOptions& options);
int RunRenderCommand(const RenderOptions& options);
int RunRenderBatch(const RenderBatch& batch);
int RunPlayCommand(const PlayOptions& options);
int RunStreamCommand(const StreamOptions& options);
int RunDevicesCommand(const DevicesOptions& options);
int RunVersionCommand(const ShowVersion& version);

} // namespace lumora::host
