#pragma once

#include "command_line.h"

namespace lumora::host {

int RunInfo(const InfoCommand& command);
int RunRender(const RenderCommand& command);

} // namespace lumora::host
