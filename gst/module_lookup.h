// Which module the element loads.
#pragma once

#include <string>

#include "module/module_loader.h"

namespace lumora::gst {

// The module the element loads when `module` is not set: the installed module, at the path the
// build configured relative to GStreamer's plug-in folder, else (in the build tree, where the
// element's library lies in gst/) lumora.so one folder up.
std::string DefaultModulePath();

} // namespace lumora::gst
