// Loads a plug-in module of the Lumora kind: dlopen, then the one exported QueryModule, whose
// descriptor the host keeps for as long as the module stays loaded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "lumora/plugin.h"

namespace lumora::host {

class PluginModule {
  public:
    // How the file is loaded: Shared is dlopen's usual one copy per process, so every loader of
    // the same file drives the same show; Private loads a copy of the file's bytes of its own,
    // with its own show, for renders that run side by side.
    enum class Copy { Shared, Private };

    // Throws HostError when the file is missing, cannot be loaded, exports no QueryModule, or
    // answers no descriptor.
    explicit PluginModule(const std::filesystem::path& path, Copy copy = Copy::Shared);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const PluginDescriptor& Descriptor() const { return *descriptor_; }
    const std::filesystem::path& Path() const { return path_; }

    // Rendering needs ResetShow and DrawFrame, and ToggleMode when the render toggles.
    void RequireEntryPoints(bool needs_toggle) const;
    // The one line for an entry point the module lacks, as RequireEntryPoints throws it; play
    // shows it when a toggle is asked of a module without ToggleMode.
    std::string MissingEntryPoint(const char* name) const;

  private:
    void Unload();

    std::filesystem::path path_;
    void* handle_ = nullptr;
    int memory_file_ = -1; // the private copy's in-memory file, open while it is loaded
    const PluginDescriptor* descriptor_ = nullptr;
};

// The module a host uses when --plugin is not given: lumora.so beside the running executable
// (the build tree), else the installed module at the path the build configured relative to the
// executable's folder (../lib/ARCH/lumora/lumora.so from bin/ on Debian).
std::filesystem::path DefaultPluginPath();

// The module a plug-in of another program loads (the GStreamer element, the OBS source), found
// from the folder of the shared library that holds anchor (an address of its own code): the
// installed module at installed, a path relative to that folder that the build configured, else
// (in the build tree, where that library lies one folder below lumora.so) lumora.so one folder up.
std::filesystem::path ModuleBesideLibrary(const void* anchor,
                                          const std::filesystem::path& installed);

// A private copy of the module at path (a show of its own, as each element or source has), its
// entry points checked. Throws HostError with a message of one line where it cannot.
std::unique_ptr<PluginModule> OpenPrivateModule(const std::filesystem::path& path);

// The module every command loads: --plugin as given, or the default module when it is empty.
std::filesystem::path PluginPath(const std::string& option);

} // namespace lumora::host
