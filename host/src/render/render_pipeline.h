// Drives the plug-in for a whole render: ResetShow once, then per frame the trail and the frame
// step (render/frame_drawer.h). The drawing runs on its own thread ahead of the outputs (the
// sink, then the contact sheet), which take finished frames in order on this thread.
#pragma once

#include "audio/audio_source.h"
#include "lumora/plugin.h"
#include "output/frame_sink.h"
#include "render/render_plan.h"

namespace lumora::host {

class ContactSheet;
class RenderProgress;

// Throws HostError (Interrupted on a signal) after cancelling the drawing thread.
void RenderFrames(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                  FrameSink& sink, ContactSheet* sheet, RenderProgress* progress);

} // namespace lumora::host
