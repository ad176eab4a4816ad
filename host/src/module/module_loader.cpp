#include "module/module_loader.h"

#include <dlfcn.h>

#include <system_error>

#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

PluginModule::PluginModule(const fs::path& path) : path_(path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        throw HostError("plug-in not found: " + path.string());
    }
    if (fs::is_directory(path, ec)) {
        throw HostError("plug-in " + path.string() + " is a directory, not a module");
    }
    // A name without a slash would be searched for on the library path; make it a path.
    const fs::path absolute = fs::absolute(path, ec);
    handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load plug-in " + path.string() + ": " +
                        (why != nullptr ? why : "unknown error"));
    }
    dlerror();
    void* symbol = dlsym(handle_, LUMORA_QUERY_MODULE_SYMBOL);
    if (symbol == nullptr) {
        dlclose(handle_);
        throw HostError("plug-in " + path.string() +
                        " exports no " LUMORA_QUERY_MODULE_SYMBOL ": not a Lumora visual plug-in");
    }
    auto query = reinterpret_cast<LumoraQueryModuleFn>(symbol);
    descriptor_ = query();
    if (descriptor_ == nullptr) {
        dlclose(handle_);
        throw HostError("plug-in " + path.string() +
                        ": " LUMORA_QUERY_MODULE_SYMBOL " answered no descriptor");
    }
}

PluginModule::~PluginModule() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void PluginModule::RequireEntryPoints(bool needs_toggle) const {
    const auto missing = [&](const char* name) {
        return HostError("plug-in " + path_.string() + " has no " + name + " entry point");
    };
    if (descriptor_->ResetShow == nullptr) {
        throw missing("ResetShow");
    }
    if (descriptor_->DrawFrame == nullptr) {
        throw missing("DrawFrame");
    }
    if (needs_toggle && descriptor_->ToggleMode == nullptr) {
        throw missing("ToggleMode");
    }
}

fs::path DefaultPluginPath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "lumora.so";
    }
    const fs::path beside = exe.parent_path() / "lumora.so";
    const fs::path installed = exe.parent_path().parent_path() / "lib" / "lumora" / "lumora.so";
    if (!fs::exists(beside, ec) && fs::exists(installed, ec)) {
        return installed;
    }
    return beside;
}

} // namespace lumora::host
