// lumora stream: load the module, then hand the session the inputs, the output and the key.
#include "base/host_error.h"
#include "commands/commands.h"

namespace lumora::host {

int RunStreamCommand(const StreamOptions&) {
    throw HostError("the live output is not built yet");
}

} // namespace lumora::host
