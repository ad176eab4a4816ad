// Which Lumora module the VLC module loads (each visualisation loads a private copy of it).
#pragma once

#include <string>

#include "module/module_loader.h"

namespace lumora::vlc {

// The installed module, at the path the build configured relative to VLC's plug-in folder for
// visualisations, else (in the build tree, where liblumora_plugin.so lies in vlc/) lumora.so one
// folder up.
std::string DefaultModulePath();

} // namespace lumora::vlc
