// What the element's parts share: the element's instance, its streaming state, the one error
// per stream, and the debug category "lumora" (GST_DEBUG=lumora:5 shows the element's choices).
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/frame_driver.h"
#include "frame/frame_rate.h"
#include "frame/programme_timeline.h"
#include "frame/sample_clock.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "frame_writer.h"
#include "gst_lumora.h"
#include "module/module_loader.h"

GST_DEBUG_CATEGORY_EXTERN(lumora_debug);
#define GST_CAT_DEFAULT lumora_debug

#if G_BYTE_ORDER == G_LITTLE_ENDIAN
#define LUMORA_VIDEO_FORMAT "BGRx"
#else
#define LUMORA_VIDEO_FORMAT "xRGB"
#endif

namespace lumora::gst {

using host::Programme;

// The streaming side: everything the element keeps between buffers.
struct Stream {
    std::unique_ptr<host::PluginModule> module;
    // The show, from the stream's first frame on.
    std::unique_ptr<host::FrameDriver> driver;
    bool failed = false; // an error was posted

    // Audio.
    bool have_audio = false;
    bool s16 = false;
    int channels = 0;
    int upper_channel = 0;
    int lower_channel = 0;
    GstSegment segment{};

    // Video.
    bool have_video = false;
    GstVideoInfo video{};
    GstBufferPool* pool = nullptr;
    FrameWriter writer;

    // The count of samples and frames, and each frame's window.
    host::SampleClock clock;
    std::vector<float> window_upper = std::vector<float>(host::RecordSamples);
    std::vector<float> window_lower = std::vector<float>(host::RecordSamples);

    // Frames sent and frames skipped as late since the stream started.
    uint64_t processed = 0;
    uint64_t dropped = 0;
};

// Quality of service: what downstream's last QoS event said, under the object lock.
struct Qos {
    double proportion = 1.0;
    GstClockTime earliest_time = GST_CLOCK_TIME_NONE;
};

} // namespace lumora::gst

struct _GstLumora {
    GstElement parent;
    GstPad* sinkpad;
    GstPad* srcpad;
    // Properties, under the object lock.
    gchar* module_path;
    lumora::host::SampleMapping mapping;
    lumora::gst::Programme programme;
    lumora::host::Trail trail;
    // Under the object lock: downstream's last word on quality of service, and how long a frame
    // shows (what QoS events are answered with).
    lumora::gst::Qos qos;
    GstClockTime frame_duration;
    lumora::gst::Stream* stream;
};

// The element's one error for a stream: a fault that repeats (upstream sends the refused caps
// again) is not posted twice.
#define LUMORA_ERROR(self, domain, code, text, debug)                                              \
    do {                                                                                           \
        if (!(self)->stream->failed) {                                                             \
            (self)->stream->failed = true;                                                         \
            GST_ELEMENT_ERROR(self, domain, code, text, debug);                                    \
        }                                                                                          \
    } while (false)

namespace lumora::gst {

// Negotiation and buffers (negotiation.cpp).
bool SetAudioCaps(GstLumora* self, GstCaps* caps);
bool NegotiateVideo(GstLumora* self);
void ReleasePool(Stream& s);

// Streaming (streaming.cpp): the pads' functions, and the stream's start and end.
GstFlowReturn Chain(GstPad* pad, GstObject* parent, GstBuffer* buffer);
gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event);
gboolean SinkQuery(GstPad* pad, GstObject* parent, GstQuery* query);
gboolean SrcEvent(GstPad* pad, GstObject* parent, GstEvent* event);
gboolean SrcQuery(GstPad* pad, GstObject* parent, GstQuery* query);
bool LoadModule(GstLumora* self);
void StartStream(GstLumora* self);
void StopStream(GstLumora* self);

} // namespace lumora::gst
