// lumora --version: the version, then the module that --plugin would default to and whether it
// loads. It always succeeds: a missing module is part of the answer, not a failure.
#include <cstdio>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "commands/commands.h"
#include "module/module_loader.h"

namespace lumora::host {

int RunVersionCommand(const ShowVersion& version) {
    std::printf("%s\n", version.program.c_str());
    const std::filesystem::path path = DefaultPluginPath();
    try {
        const PluginModule module(path);
        const char* name = module.Descriptor().DisplayName;
        std::printf("module %s (%s)\n", path.c_str(), name != nullptr ? name : "no display name");
    } catch (const HostError& e) {
        std::printf("module %s (not loaded: %s)\n", path.c_str(), e.what());
    }
    return ExitSuccess;
}

} // namespace lumora::host
