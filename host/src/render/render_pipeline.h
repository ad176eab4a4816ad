// Drives the plug-in for a whole render: ResetShow once, then per frame the toggles that fall
// due, the samples of the frame's time, the trail, and DrawFrame. The drawing runs on its own
// thread ahead of the sink (the encoder), which takes finished frames in order on this thread.
#pragma once

#include "audio_source.h"
#include "frame_sink.h"
#include "lumora/plugin.h"
#include "render_plan.h"

namespace lumora::host {

class ContactSheet;
class ProgressBar;

// The buffer lent to DrawFrame: the plug-in may write one column either side of 1..Width, so
// each row has Width + 2 pixels and the picture is its columns 0..Width-1.
inline int32_t BufferPitch(int32_t width) { return width + 2; }

// Throws HostError (Interrupted on a signal) after cancelling the drawing thread.
void RunRender(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
               FrameSink& sink, ContactSheet* sheet, ProgressBar* progress);

} // namespace lumora::host
