// Loads a plug-in module of the Lumora kind: dlopen, then the one exported QueryModule, whose
// descriptor the host keeps for as long as the module stays loaded.
#pragma once

#include <filesystem>

#include "lumora/plugin.h"

namespace lumora::host {

class PluginModule {
  public:
    // Throws HostError when the file is missing, cannot be loaded, exports no QueryModule, or
    // answers no descriptor.
    explicit PluginModule(const std::filesystem::path& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const PluginDescriptor& Descriptor() const { return *descriptor_; }
    const std::filesystem::path& Path() const { return path_; }

    // Rendering needs ResetShow and DrawFrame, and ToggleMode when the render toggles.
    void RequireEntryPoints(bool needs_toggle) const;

  private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    const PluginDescriptor* descriptor_ = nullptr;
};

// The module a host uses when --plugin is not given: lumora.so beside the running executable
// (the build tree), else ../lib/lumora/lumora.so relative to it (an installed tree).
std::filesystem::path DefaultPluginPath();

} // namespace lumora::host
