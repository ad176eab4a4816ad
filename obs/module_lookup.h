// Which Lumora module the source loads, and loading a private copy of it per source.
#pragma once

#include <memory>
#include <string>

#include "module/module_loader.h"

namespace lumora::obs {

// The installed module, at the path the build configured relative to libobs's plug-in folder,
// else (in the build tree, where lumora-obs.so lies in obs/) lumora.so one folder up.
std::string DefaultModulePath();

// A private copy of the module at path (this source's own show), its entry points checked.
// Throws with a message of one line where it cannot.
std::unique_ptr<host::PluginModule> OpenModule(const std::string& path);

} // namespace lumora::obs
