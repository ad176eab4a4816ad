// Which module the element loads, and loading it.
#pragma once

#include <memory>
#include <string>

#include "module/module_loader.h"

namespace lumora::gst {

// The module the element loads when `module` is not set: the installed module, at the path the
// build configured relative to GStreamer's plug-in folder, else (in the build tree, where the
// element's library lies in gst/) lumora.so one folder up.
std::string DefaultModulePath();

// A private copy of the module at path (this element's own show), its entry points checked.
// Throws with a message of one line where it cannot.
std::unique_ptr<host::PluginModule> OpenModule(const std::string& path);

} // namespace lumora::gst
