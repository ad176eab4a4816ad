// The Lumora source: OBS's description of it (id "lumora", a video source drawn by the source
// itself), registered by the module's load.
#pragma once

#include <obs-module.h>

namespace lumora::obs {

// The source's description, its callbacks filled in.
obs_source_info SourceInfo();

} // namespace lumora::obs
