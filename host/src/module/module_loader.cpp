/*
 * Finds a plug-in file, loads it with dlopen and asks it for its descriptor. A module is loaded
 * either from its own path or from a private in-memory copy, whose descriptor number then lives as
 * long as the handle. Construction either ends with a descriptor or throws HostError; whether the
 * entry points are there is a separate check, to be made before calling through them. The path
 * functions only choose a file, and a missing one is reported when it is opened.
 */
#include "module/module_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// The module's bytes in an anonymous in-memory file: the loader sees a file of its own (not the
// one already loaded), and no temporary file is left anywhere, whatever /tmp allows. The file
// stays open while the copy is loaded: the loader also knows a loaded module by its name,
// /proc/self/fd/N, so a second copy must not be opened under a number that was freed.
void* OpenPrivateCopy(const fs::path& path, int& memory_file) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    // The iterators read the stream's buffer directly, so a failure flag here comes from opening
    // the file.
    if (!in.eof() && in.fail()) {
        throw HostError("cannot read plug-in " + path.string());
    }
    const int fd = memfd_create("lumora-module", MFD_CLOEXEC);
    if (fd < 0) {
        throw HostError("cannot copy plug-in " + path.string() + " into memory");
    }
    size_t written = 0;
    // write may take only part of the bytes, so each round goes on from where the last one
    // stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            throw HostError("cannot copy plug-in " + path.string() + " into memory");
        }
        written += static_cast<size_t>(n);
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        close(fd);
    } else {
        // Handed over only on success; after a failed dlopen the file is already closed and the
        // caller has nothing to release.
        memory_file = fd;
    }
    return handle;
}

} // namespace

PluginModule::PluginModule(const fs::path& path, Copy copy) : path_(path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        throw HostError("plug-in not found: " + path.string());
    }
    if (fs::is_directory(path, ec)) {
        throw HostError("plug-in " + path.string() + " is a directory, not a module");
    }
    // A name without a slash would be searched for on the library path; make it a path.
    const fs::path absolute = fs::absolute(path, ec);
    handle_ = copy == Copy::Private ? OpenPrivateCopy(absolute, memory_file_)
                                    : dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load plug-in " + path.string() + ": " +
                        (why != nullptr ? why : "unknown error"));
    }
    // Drops any older error text before the symbol lookup.
    dlerror();
    void* symbol = dlsym(handle_, LUMORA_QUERY_MODULE_SYMBOL);
    if (symbol == nullptr) {
        // A constructor that throws never reaches its destructor, so the handle and memory file
        // are released here by hand.
        Unload();
        throw HostError("plug-in " + path.string() +
                        " exports no " LUMORA_QUERY_MODULE_SYMBOL ": not a Lumora visual plug-in");
    }
    auto query = reinterpret_cast<LumoraQueryModuleFn>(symbol);
    descriptor_ = query();
    if (descriptor_ == nullptr) {
        Unload();
        throw HostError("plug-in " + path.string() +
                        ": " LUMORA_QUERY_MODULE_SYMBOL " answered no descriptor");
    }
}

PluginModule::~PluginModule() {
    Unload();
}

// The module goes before its memory file, so the number in its /proc/self/fd name cannot be reused
// while it is loaded. Resetting both members makes a second call do nothing.
void PluginModule::Unload() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    if (memory_file_ >= 0) {
        close(memory_file_);
        memory_file_ = -1;
    }
}

std::string PluginModule::MissingEntryPoint(const char* name) const {
    return "plug-in " + path_.string() + " has no " + name + " entry point";
}

void PluginModule::RequireEntryPoints(bool needs_toggle) const {
    const auto missing = [&](const char* name) { return HostError(MissingEntryPoint(name)); };
    if (descriptor_->ResetShow == nullptr) {
        throw missing("ResetShow");
    }
    if (descriptor_->DrawFrame == nullptr) {
        throw missing("DrawFrame");
    }
    // ToggleMode is optional unless the caller needs it; FrameStep checks for it again before each
    // toggle.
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
    const fs::path installed = (exe.parent_path() / LUMORA_INSTALLED_MODULE).lexically_normal();
    // The installed module is chosen only when it exists and none lies beside the executable. With
    // neither present the answer is the path beside it, which the load error then names.
    if (!fs::exists(beside, ec) && fs::exists(installed, ec)) {
        return installed;
    }
    return beside;
}

// Starts from the library that contains anchor, not from the executable, which may be any program
// that loaded it. Here the installed place wins: for a library in /a/b, /a/lumora.so is taken only
// if it exists and the installed module does not.
fs::path ModuleBesideLibrary(const void* anchor, const fs::path& installed) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) {
        return DefaultPluginPath();
    }
    const fs::path folder = fs::path(info.dli_fname).parent_path();
    const fs::path installed_module = (folder / installed).lexically_normal();
    const fs::path built = (folder / ".." / "lumora.so").lexically_normal();
    std::error_code error;
    if (!fs::exists(installed_module, error) && fs::exists(built, error)) {
        return built;
    }
    return installed_module;
}

std::unique_ptr<PluginModule> OpenPrivateModule(const fs::path& path) {
    auto module = std::make_unique<PluginModule>(path, PluginModule::Copy::Private);
    // If this throws, the unique_ptr destroys the module and so unloads it.
    module->RequireEntryPoints(false);
    return module;
}

fs::path PluginPath(const std::string& option) {
    return option.empty() ? DefaultPluginPath() : fs::path(option);
}

} // namespace lumora::host
