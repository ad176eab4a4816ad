// lumora info: the descriptor of a module, as loaded.
#include <cstdio>

#include "base/exit_status.h"
#include "commands/commands.h"
#include "module/module_loader.h"

namespace lumora::host {

int RunInfoCommand(const InfoOptions& options) {
    // The module is loaded before the first line is printed. Unlike play, this command does not
    // call RequireEntryPoints, because it reports which ones are missing.
    const PluginModule module(PluginPath(options.plugin));
    const PluginDescriptor& d = module.Descriptor();
    std::printf("plug-in       %s\n", module.Path().c_str());
    // The name may be null, which printf must not be given for %s.
    std::printf("display name  %s\n", d.DisplayName != nullptr ? d.DisplayName : "(none)");
    std::printf("LeadWord      %u\n", d.LeadWord);
    std::printf("FlagWord      %u (0x%08X)\n", d.FlagWord, d.FlagWord);
    // Casting to a plain address lets one table and one loop serve all entry points; they are
    // compared with null, not called.
    const struct {
        const char* name;
        const void* address;
    } entries[] = {
        {"ResetShow", reinterpret_cast<const void*>(d.ResetShow)},
        {"DrawFrame", reinterpret_cast<const void*>(d.DrawFrame)},
        {"IdleHookA", reinterpret_cast<const void*>(d.IdleHookA)},
        {"IdleHookB", reinterpret_cast<const void*>(d.IdleHookB)},
        {"IdleHookC", reinterpret_cast<const void*>(d.IdleHookC)},
        {"ToggleMode", reinterpret_cast<const void*>(d.ToggleMode)},
        {"IdleHookD", reinterpret_cast<const void*>(d.IdleHookD)},
    };
    std::printf("entry points\n");
    for (const auto& entry : entries) {
        // A missing entry point is a finding, not a failure: the exit status stays ExitSuccess.
        std::printf("  %-11s %s\n", entry.name, entry.address != nullptr ? "present" : "missing");
    }
    return ExitSuccess;
}

} // namespace lumora::host
