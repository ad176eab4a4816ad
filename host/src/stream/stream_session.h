// A live show from its first frame to its end: the inputs' sound on one sample clock, frame k
// drawn from that clock as a render draws frame k of a song (frame/frame_step.h's first-sample
// rule), one encoder and one output for the whole session, all paced in real time on the
// sound's clock. When the machine falls behind, frames are dropped (counted), never sound.
#pragma once

#include <string>

#include "lumora/plugin.h"
#include "stream/stream_report.h"
#include "stream/stream_settings.h"

namespace lumora::host {

// Streams until the list ends or --duration has passed; throws Interrupted after a clean end
// (the output finished) on a signal, HostError when the output fails for good. url: the output
// with its key.
void RunStreamSession(const PluginDescriptor& plugin, const StreamSettings& session,
                      const std::string& url, StreamReport& report);

} // namespace lumora::host
