#include "module_lookup.h"

#include <dlfcn.h>

#include <filesystem>

namespace lumora::obs {

std::string DefaultModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DefaultModulePath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return host::DefaultPluginPath().string();
    }
    const std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    const std::filesystem::path installed =
        (folder / LUMORA_OBS_INSTALLED_MODULE).lexically_normal();
    const std::filesystem::path built = (folder / ".." / "lumora.so").lexically_normal();
    std::error_code error;
    if (!std::filesystem::exists(installed, error) && std::filesystem::exists(built, error)) {
        return built.string();
    }
    return installed.string();
}

std::unique_ptr<host::PluginModule> OpenModule(const std::string& path) {
    auto module = std::make_unique<host::PluginModule>(path, host::PluginModule::Copy::Private);
    module->RequireEntryPoints(false);
    return module;
}

} // namespace lumora::obs
