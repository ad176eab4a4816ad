// One render per input: the output and contact sheet names of each, from the names given to -o
// and --sheet with {name} (the input's file name without its extension; "demo" for the built-in
// signal) and {index} (the input's place on the command line, from 1) filled in.
#pragma once

#include <string>
#include <vector>

#include "cli/render_options.h"

namespace lumora::host {

std::string FillOutputName(const std::string& pattern, const std::string& input, int index);

// Throws HostError when two of the renders would write the same file.
std::vector<RenderOptions> BatchRenders(const RenderOptions& pattern,
                                        const std::vector<std::string>& inputs);

} // namespace lumora::host
