// Which Lumora module the source loads (each source loads a private copy of it).
#pragma once

#include <string>

#include "module/module_loader.h"

namespace lumora::obs {

// The installed module, at the path the build configured relative to libobs's plug-in folder,
// else (in the build tree, where lumora-obs.so lies in obs/) lumora.so one folder up.
std::string DefaultModulePath();

} // namespace lumora::obs
