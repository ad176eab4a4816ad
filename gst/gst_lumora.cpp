// The GStreamer element `lumora`: audio in, the module's frames out. It hosts the module as the
// lumora program does (a private copy per element, so each element drives its own show) and
// draws frame k from the same 512 samples per trace as frame k of `lumora render`: it keeps its
// own count of samples from the start of the segment (or from the last discontinuity) and cuts
// each frame's window from it, instead of taking whatever a fixed number of samples per frame
// would give.
#include "gst_lumora.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/message_line.h"
#include "frame/frame_buffer.h"
#include "frame/frame_marks.h"
#include "frame/frame_rate.h"
#include "frame/frame_step.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "frame_memory.h"
#include "module/module_loader.h"

GST_DEBUG_CATEGORY_STATIC(lumora_debug);
#define GST_CAT_DEFAULT lumora_debug

namespace {

using lumora::gst::FrameContent;
using lumora::host::BufferPitch;
using lumora::host::FrameFirstSample;
using lumora::host::FrameRate;
using lumora::host::FrameStep;
using lumora::host::PluginModule;
using lumora::host::RecordSamples;
using lumora::host::SampleMapping;
using lumora::host::Trail;

using lumora::host::MaxPictureSide;
using lumora::host::MinPictureHeight;
using lumora::host::MinPictureWidth;

enum class ProgrammeChoice { Cycling, Palette };

enum Property { PropModule = 1, PropSamples, PropProgramme, PropTrail };

enum Signal { SignalToggle, SignalCount };
guint signals[SignalCount];

#if G_BYTE_ORDER == G_LITTLE_ENDIAN
#define LUMORA_VIDEO_FORMAT "BGRx"
#else
#define LUMORA_VIDEO_FORMAT "xRGB"
#endif

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(
        F32) " }, layout = (string) interleaved, rate = (int) [ 1, MAX ], channels = (int) [ 1, "
             "MAX ]"));

GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) " LUMORA_VIDEO_FORMAT
                    ", width = (int) [ 1, MAX ], height = (int) [ 1, MAX ], framerate = "
                    "(fraction) [ 1/2147483647, 2147483647/1 ]"));

// The module the element loads when `module` is not set: the installed module, at the path the
// build configured relative to GStreamer's plug-in folder, else (in the build tree, where this
// library lies in gst/) lumora.so one folder up.
std::string DefaultModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DefaultModulePath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return lumora::host::DefaultPluginPath().string();
    }
    const std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    const std::filesystem::path installed =
        (folder / LUMORA_GST_INSTALLED_MODULE).lexically_normal();
    const std::filesystem::path built = (folder / ".." / "lumora.so").lexically_normal();
    std::error_code error;
    if (!std::filesystem::exists(installed, error) && std::filesystem::exists(built, error)) {
        return built.string();
    }
    return installed.string();
}

// The streaming side: everything the element keeps between buffers.
struct Stream {
    std::unique_ptr<PluginModule> module;
    std::unique_ptr<FrameStep> step;
    SampleMapping step_mapping = SampleMapping::Offset;
    bool started = false;
    bool failed = false; // an error was posted
    ProgrammeChoice shown = ProgrammeChoice::Cycling;

    // Audio.
    bool have_audio = false;
    bool s16 = false;
    int rate = 0;
    int channels = 0;
    int upper_channel = 0;
    int lower_channel = 0;
    GstSegment segment{};

    // Video.
    bool have_video = false;
    GstVideoInfo video{};
    FrameRate fps;
    GstBufferPool* pool = nullptr;
    // The module draws into picture; each frame is then written into an output buffer, whole,
    // or (with the clear trail, in a buffer of ours that still holds the element's frame) by
    // taking that frame's marks out and putting this frame's in.
    std::vector<LumoraPixel> picture; // rows of BufferPitch(width): what the module drew
    Trail picture_trail = Trail::Clear;
    // With the clear trail, once a frame is drawn: picture is black but for this record's marks.
    std::optional<HostSampleRecord> picture_marks;

    // The samples since the count began, kept from the first one a frame still needs.
    bool restart = true;
    GstClockTime base_time = GST_CLOCK_TIME_NONE; // time of sample 0 of the count
    int64_t received = 0;                         // samples of the count received so far
    int64_t kept_first = 0;                       // count index of upper[0] and lower[0]
    std::vector<float> upper;
    std::vector<float> lower;
    int64_t next_frame = 0; // k of the next frame to draw
    std::vector<float> window_upper = std::vector<float>(RecordSamples);
    std::vector<float> window_lower = std::vector<float>(RecordSamples);
};

} // namespace

struct _GstLumora {
    GstElement parent;
    GstPad* sinkpad;
    GstPad* srcpad;
    // Properties, under the object lock.
    gchar* module_path;
    SampleMapping mapping;
    ProgrammeChoice programme;
    Trail trail;
    Stream* stream;
};

G_DEFINE_TYPE(GstLumora, gst_lumora, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(lumora, "lumora", GST_RANK_NONE, GST_TYPE_LUMORA)

// The element's one error for a stream: a fault that repeats (upstream sends the refused caps
// again) is not posted twice.
#define LUMORA_ERROR(self, domain, code, text, debug)                                              \
    do {                                                                                           \
        if (!(self)->stream->failed) {                                                             \
            (self)->stream->failed = true;                                                         \
            GST_ELEMENT_ERROR(self, domain, code, text, debug);                                    \
        }                                                                                          \
    } while (false)

namespace {

GType SamplesType() {
    static GType type = 0;
    static const GEnumValue values[] = {
        {static_cast<gint>(SampleMapping::Offset),
         "8-bit offset binary: silence is 128 (as lumora --samples offset)", "offset"},
        {static_cast<gint>(SampleMapping::Signed),
         "two's complement read as unsigned: silence is 0 (as lumora --samples signed)", "signed"},
        {0, nullptr, nullptr}};
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstLumoraSamples", values));
    }
    return type;
}

GType ProgrammeType() {
    static GType type = 0;
    static const GEnumValue values[] = {
        {static_cast<gint>(ProgrammeChoice::Cycling), "the cycling programme", "cycling"},
        {static_cast<gint>(ProgrammeChoice::Palette), "the palette programme", "palette"},
        {0, nullptr, nullptr}};
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstLumoraProgramme", values));
    }
    return type;
}

GType TrailType() {
    static GType type = 0;
    static const GEnumValue values[] = {
        {static_cast<gint>(Trail::Clear), "black before every frame", "clear"},
        {static_cast<gint>(Trail::Keep), "traces pile up, blank frames hold the picture", "keep"},
        {static_cast<gint>(Trail::Fade), "every pixel darkened to 3/4: short trails", "fade"},
        {0, nullptr, nullptr}};
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstLumoraTrail", values));
    }
    return type;
}

void ReleasePool(Stream& s) {
    if (s.pool != nullptr) {
        gst_buffer_pool_set_active(s.pool, FALSE);
        gst_object_unref(s.pool);
        s.pool = nullptr;
    }
}

// The count starts over: sample 0 is the next buffer's first, frame 0 the next frame.
void RestartCount(Stream& s) {
    s.restart = true;
    s.received = 0;
    s.kept_first = 0;
    s.upper.clear();
    s.lower.clear();
    s.next_frame = 0;
}

GstClockTime FrameTime(const Stream& s, int64_t k) {
    return s.base_time + gst_util_uint64_scale(static_cast<guint64>(k),
                                               static_cast<guint64>(s.fps.den) * GST_SECOND,
                                               static_cast<guint64>(s.fps.num));
}

// Chooses the picture's size and rate from what downstream takes (lumora render's defaults
// where it leaves them open), checks them, and sets up the buffers.
bool NegotiateVideo(GstLumora* self) {
    Stream& s = *self->stream;
    // First what downstream takes within the sizes the module draws; only when that is nothing,
    // what it takes at all, to name the size it asks for.
    GstCaps* drawable = gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, LUMORA_VIDEO_FORMAT, "width", GST_TYPE_INT_RANGE,
        MinPictureWidth, MaxPictureSide, "height", GST_TYPE_INT_RANGE, MinPictureHeight,
        MaxPictureSide, "framerate", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT, 1, nullptr);
    GstCaps* caps = gst_pad_peer_query_caps(self->srcpad, drawable);
    gst_caps_unref(drawable);
    if (gst_caps_is_empty(caps)) {
        gst_caps_unref(caps);
        GstCaps* templ = gst_pad_get_pad_template_caps(self->srcpad);
        caps = gst_pad_peer_query_caps(self->srcpad, templ);
        gst_caps_unref(templ);
    }
    if (gst_caps_is_empty(caps)) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("downstream takes no video/x-raw " LUMORA_VIDEO_FORMAT
                      " at any size: lumora gives only that (put videoconvert after it)"),
                     (nullptr));
        return false;
    }
    caps = gst_caps_truncate(caps);
    caps = gst_caps_make_writable(caps);
    GstStructure* structure = gst_caps_get_structure(caps, 0);
    // Where downstream leaves the picture open: lumora render's defaults.
    gst_structure_fixate_field_nearest_int(structure, "width", lumora::host::DefaultPictureWidth);
    gst_structure_fixate_field_nearest_int(structure, "height", lumora::host::DefaultPictureHeight);
    gst_structure_fixate_field_nearest_fraction(
        structure, "framerate", static_cast<gint>(lumora::host::DefaultFrameRate.num),
        static_cast<gint>(lumora::host::DefaultFrameRate.den));
    caps = gst_caps_fixate(caps);
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps)) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION, ("downstream asks for unusable video caps"),
                     (nullptr));
        return false;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (width < MinPictureWidth || width > MaxPictureSide || height < MinPictureHeight ||
        height > MaxPictureSide) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("size %dx%d refused: the module draws widths %d..%d and heights %d..%d",
                      width, height, MinPictureWidth, MaxPictureSide, MinPictureHeight,
                      MaxPictureSide),
                     (nullptr));
        return false;
    }
    if (GST_VIDEO_INFO_FPS_N(&info) <= 0 || GST_VIDEO_INFO_FPS_D(&info) <= 0) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("frame rate %d/%d refused: lumora needs a fixed rate above 0",
                      GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)),
                     (nullptr));
        return false;
    }
    if (!gst_pad_set_caps(self->srcpad, caps)) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION, ("downstream refused the video caps"), (nullptr));
        return false;
    }

    // Buffers: downstream's pool if it offers one, else a video pool of our own, whose memory
    // tells whether anybody else wrote into it.
    GstQuery* query = gst_query_new_allocation(caps, TRUE);
    gst_pad_peer_query(self->srcpad, query);
    GstBufferPool* pool = nullptr;
    guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&info));
    guint min = 0;
    guint max = 0;
    if (gst_query_get_n_allocation_pools(query) > 0) {
        gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
        size = std::max(size, static_cast<guint>(GST_VIDEO_INFO_SIZE(&info)));
    }
    const bool ours = pool == nullptr;
    if (ours) {
        pool = gst_video_buffer_pool_new();
    }
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, min, max);
    if (ours) {
        GstAllocator* allocator = lumora::gst::FrameAllocatorNew();
        gst_buffer_pool_config_set_allocator(config, allocator, nullptr);
        gst_object_unref(allocator);
    }
    if (gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr)) {
        gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    }
    if (!gst_buffer_pool_set_config(pool, config) || !gst_buffer_pool_set_active(pool, TRUE)) {
        gst_object_unref(pool);
        gst_query_unref(query);
        gst_caps_unref(caps);
        LUMORA_ERROR(self, RESOURCE, SETTINGS, ("cannot set up buffers of %dx%d", width, height),
                     (nullptr));
        return false;
    }
    gst_query_unref(query);
    gst_caps_unref(caps);
    GST_INFO_OBJECT(self, "output buffers from %s pool", ours ? "our own" : "downstream's");
    ReleasePool(s);
    s.pool = pool;
    s.video = info;
    s.fps = FrameRate{GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)};
    s.picture.assign(static_cast<size_t>(BufferPitch(width)) * static_cast<size_t>(height), 0);
    s.picture_marks.reset();
    s.have_video = true;
    // Frame numbers and times belong to the rate: a new one starts the count over.
    RestartCount(s);
    return true;
}

bool SetAudioCaps(GstLumora* self, GstCaps* caps) {
    Stream& s = *self->stream;
    GstAudioInfo info;
    if (!gst_audio_info_from_caps(&info, caps) ||
        (GST_AUDIO_INFO_FORMAT(&info) != GST_AUDIO_FORMAT_S16 &&
         GST_AUDIO_INFO_FORMAT(&info) != GST_AUDIO_FORMAT_F32) ||
        GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED) {
        gchar* text = gst_caps_to_string(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("audio caps %s refused: lumora takes interleaved " GST_AUDIO_NE(
                          S16) " or " GST_AUDIO_NE(F32) " (put audioconvert before it)",
                      text),
                     (nullptr));
        g_free(text);
        return false;
    }
    s.s16 = GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_S16;
    s.rate = GST_AUDIO_INFO_RATE(&info);
    s.channels = GST_AUDIO_INFO_CHANNELS(&info);
    // Mono feeds both traces; more channels give front left and right, else the first two.
    s.upper_channel = 0;
    s.lower_channel = s.channels > 1 ? 1 : 0;
    if (s.channels > 1) {
        for (int c = 0; c < s.channels; ++c) {
            if (info.position[c] == GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT) {
                s.upper_channel = c;
            } else if (info.position[c] == GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT) {
                s.lower_channel = c;
            }
        }
    }
    s.have_audio = true;
    RestartCount(s);
    return NegotiateVideo(self);
}

// Loads the module (a private copy: this element's own show).
bool LoadModule(GstLumora* self) {
    GST_OBJECT_LOCK(self);
    const std::string path = self->module_path;
    GST_OBJECT_UNLOCK(self);
    try {
        self->stream->module = std::make_unique<PluginModule>(path, PluginModule::Copy::Private);
        self->stream->module->RequireEntryPoints(false);
    } catch (const std::exception& e) {
        self->stream->module.reset();
        LUMORA_ERROR(self, RESOURCE, OPEN_READ, ("%s", lumora::host::MessageLine(e.what()).c_str()),
                     (nullptr));
        return false;
    }
    return true;
}

// Brings the show where the properties say before a frame: started, the samples' mapping, the
// programme chosen.
bool PrepareShow(GstLumora* self) {
    Stream& s = *self->stream;
    GST_OBJECT_LOCK(self);
    const SampleMapping mapping = self->mapping;
    const ProgrammeChoice programme = self->programme;
    const Trail trail = self->trail;
    GST_OBJECT_UNLOCK(self);
    if (!s.step || mapping != s.step_mapping) {
        s.step = std::make_unique<FrameStep>(s.module->Descriptor(), mapping);
        s.step_mapping = mapping;
    }
    if (!s.started) {
        s.step->Start();
        s.started = true;
        s.shown = ProgrammeChoice::Cycling;
        std::fill(s.picture.begin(), s.picture.end(), 0);
        s.picture_marks.reset();
        s.picture_trail = Trail::Clear;
    }
    if (programme != s.shown) {
        if (!s.step->CanToggle()) {
            LUMORA_ERROR(self, LIBRARY, FAILED,
                         ("module %s exports no ToggleMode: it cannot switch programme",
                          lumora::host::MessageLine(s.module->Path().string()).c_str()),
                         (nullptr));
            return false;
        }
        s.step->Toggle();
        s.shown = programme;
    }
    if (trail == Trail::Clear && s.picture_trail != Trail::Clear) {
        // The other trails leave the picture as it was; clear starts from black.
        std::fill(s.picture.begin(), s.picture.end(), 0);
    }
    if (trail != Trail::Clear) {
        s.picture_marks.reset();
    }
    s.picture_trail = trail;
    return true;
}

// The window of frame k: RecordSamples samples of each trace from its first sample on, silence
// past what arrived.
void CutWindow(Stream& s, int64_t first) {
    for (int i = 0; i < RecordSamples; ++i) {
        const int64_t index = first + i - s.kept_first;
        const bool inside = index >= 0 && index < static_cast<int64_t>(s.upper.size());
        s.window_upper[static_cast<size_t>(i)] =
            inside ? s.upper[static_cast<size_t>(index)] : 0.0f;
        s.window_lower[static_cast<size_t>(i)] =
            inside ? s.lower[static_cast<size_t>(index)] : 0.0f;
    }
}

// Makes the picture ready for the module: black again with the clear trail (by taking the last
// frame's marks out), else the frame before through the trail.
void ReadyPicture(Stream& s) {
    const int width = GST_VIDEO_INFO_WIDTH(&s.video);
    const int height = GST_VIDEO_INFO_HEIGHT(&s.video);
    if (s.picture_trail != Trail::Clear) {
        lumora::host::ApplyTrail(s.picture_trail, s.picture, s.picture);
        return;
    }
    if (s.picture_marks) {
        const auto pitch = static_cast<size_t>(BufferPitch(width));
        LumoraPixel* picture = s.picture.data();
        lumora::host::ForEachMarkPixel(
            *s.picture_marks, width, height, [&](int32_t row, int32_t column) {
                picture[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)] = 0;
            });
    }
}

// Writes the picture's columns 0..width-1 into the output, every row.
void CopyOut(const Stream& s, GstVideoFrame& frame) {
    const auto width = static_cast<size_t>(GST_VIDEO_INFO_WIDTH(&s.video));
    const int height = GST_VIDEO_INFO_HEIGHT(&s.video);
    const auto pitch = static_cast<size_t>(BufferPitch(GST_VIDEO_INFO_WIDTH(&s.video)));
    const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    auto* out = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        std::memcpy(out + y * stride, s.picture.data() + y * pitch, width * sizeof(LumoraPixel));
    }
}

// An output buffer that holds the clear trail's frame `before` becomes this frame (the picture,
// black but for the marks of picture_marks) by rewriting two frames' marks: the old ones black,
// the new ones from the picture.
void ReplaceMarks(const Stream& s, GstVideoFrame& frame, const FrameContent& before) {
    const int width = GST_VIDEO_INFO_WIDTH(&s.video);
    const int height = GST_VIDEO_INFO_HEIGHT(&s.video);
    const auto pitch = static_cast<size_t>(BufferPitch(width));
    const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    auto* out = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const auto at = [&](int32_t row, int32_t column) {
        return reinterpret_cast<LumoraPixel*>(out + static_cast<size_t>(row) * stride) + column;
    };
    lumora::host::ForEachMarkPixel(before.record, width, height, [&](int32_t row, int32_t column) {
        if (column < width) {
            *at(row, column) = 0;
        }
    });
    const LumoraPixel* picture = s.picture.data();
    lumora::host::ForEachMarkPixel(
        *s.picture_marks, width, height, [&](int32_t row, int32_t column) {
            if (column < width) {
                *at(row, column) =
                    picture[static_cast<size_t>(row) * pitch + static_cast<size_t>(column)];
            }
        });
}

GstFlowReturn DrawFrame(GstLumora* self, int64_t first) {
    Stream& s = *self->stream;
    if (!PrepareShow(self)) {
        return GST_FLOW_ERROR;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&s.video);
    const int height = GST_VIDEO_INFO_HEIGHT(&s.video);
    CutWindow(s, first);
    ReadyPicture(s);
    s.step->Draw(s.window_upper, s.window_lower, s.picture.data(), width, height);
    if (s.picture_trail == Trail::Clear) {
        s.picture_marks = s.step->Record();
    }

    GstBuffer* buffer = nullptr;
    GstFlowReturn flow = gst_buffer_pool_acquire_buffer(s.pool, &buffer, nullptr);
    if (flow != GST_FLOW_OK) {
        return flow;
    }
    // What the buffer holds, asked before mapping it: our own mapping for writing forgets it.
    GstMemory* memory =
        gst_buffer_n_memory(buffer) == 1 ? gst_buffer_peek_memory(buffer, 0) : nullptr;
    const FrameContent* known = lumora::gst::KnownContent(memory);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &s.video, buffer, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        LUMORA_ERROR(self, RESOURCE, WRITE, ("cannot map an output buffer"), (nullptr));
        return GST_FLOW_ERROR;
    }
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const bool replace = s.picture_marks && known != nullptr && known->width == width &&
                         known->height == height && known->stride == stride;
    if (replace) {
        ReplaceMarks(s, frame, *known);
    } else {
        CopyOut(s, frame);
    }
    gst_video_frame_unmap(&frame);
    if (s.picture_marks) {
        lumora::gst::SetKnownContent(memory, FrameContent{width, height, stride, *s.picture_marks});
    }

    const int64_t k = s.next_frame;
    GST_BUFFER_PTS(buffer) = FrameTime(s, k);
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = FrameTime(s, k + 1) - FrameTime(s, k);
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(k);
    if (k == 0) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    }
    s.next_frame = k + 1;
    return gst_pad_push(self->srcpad, buffer);
}

// Draws every frame whose window has arrived (at the end, every frame whose first sample
// arrived: the rest of its window is silence), then forgets the samples no frame needs.
GstFlowReturn DrawReady(GstLumora* self, bool at_end) {
    Stream& s = *self->stream;
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK) {
        const int64_t first = FrameFirstSample(s.next_frame, s.rate, s.fps);
        const bool ready = at_end ? first < s.received : first + RecordSamples <= s.received;
        if (!ready) {
            break;
        }
        flow = DrawFrame(self, first);
    }
    const int64_t needed = FrameFirstSample(s.next_frame, s.rate, s.fps);
    const int64_t drop =
        std::min<int64_t>(needed - s.kept_first, static_cast<int64_t>(s.upper.size()));
    if (drop > 0) {
        s.upper.erase(s.upper.begin(), s.upper.begin() + drop);
        s.lower.erase(s.lower.begin(), s.lower.begin() + drop);
        s.kept_first += drop;
    }
    return flow;
}

void AppendSamples(Stream& s, const GstMapInfo& map) {
    const size_t frame_bytes = static_cast<size_t>(s.channels) * (s.s16 ? 2 : 4);
    const size_t count = map.size / frame_bytes;
    const size_t old = s.upper.size();
    s.upper.resize(old + count);
    s.lower.resize(old + count);
    const auto up = static_cast<size_t>(s.upper_channel);
    const auto low = static_cast<size_t>(s.lower_channel);
    const auto channels = static_cast<size_t>(s.channels);
    if (s.s16) {
        // As the decoder of lumora render converts 16-bit samples: s / 32768.
        std::vector<int16_t> samples(count * channels);
        std::memcpy(samples.data(), map.data, count * frame_bytes);
        for (size_t i = 0; i < count; ++i) {
            s.upper[old + i] = static_cast<float>(samples[i * channels + up]) * (1.0f / 32768);
            s.lower[old + i] = static_cast<float>(samples[i * channels + low]) * (1.0f / 32768);
        }
    } else {
        std::vector<float> samples(count * channels);
        std::memcpy(samples.data(), map.data, count * frame_bytes);
        for (size_t i = 0; i < count; ++i) {
            s.upper[old + i] = samples[i * channels + up];
            s.lower[old + i] = samples[i * channels + low];
        }
    }
    s.received += static_cast<int64_t>(count);
}

GstFlowReturn Chain(GstPad* /*pad*/, GstObject* parent, GstBuffer* buffer) {
    auto* self = GST_LUMORA(parent);
    Stream& s = *self->stream;
    if (s.failed) {
        // The element has posted its error. The stream ends here, so that upstream stops without
        // a second, generic error and its end of stream lets the sinks finish their state change.
        gst_buffer_unref(buffer);
        return GST_FLOW_EOS;
    }
    if (!s.have_audio || !s.have_video) {
        gst_buffer_unref(buffer);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    if (gst_pad_check_reconfigure(self->srcpad) && !NegotiateVideo(self)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!s.restart && GST_BUFFER_IS_DISCONT(buffer) && GST_CLOCK_TIME_IS_VALID(pts) &&
        GST_CLOCK_TIME_IS_VALID(s.base_time)) {
        // A gap or a jump of more than half a frame: the count starts over from here.
        const GstClockTime expected =
            s.base_time + gst_util_uint64_scale(static_cast<guint64>(s.received), GST_SECOND,
                                                static_cast<guint64>(s.rate));
        const GstClockTime slack = gst_util_uint64_scale(
            GST_SECOND, static_cast<guint64>(s.fps.den), 2 * static_cast<guint64>(s.fps.num));
        const GstClockTime distance = pts > expected ? pts - expected : expected - pts;
        if (distance > slack) {
            RestartCount(s);
        }
    }
    if (s.restart) {
        s.restart = false;
        s.base_time = GST_CLOCK_TIME_IS_VALID(pts) ? pts : s.segment.start;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_buffer_unref(buffer);
        LUMORA_ERROR(self, RESOURCE, READ, ("cannot map an audio buffer"), (nullptr));
        return GST_FLOW_ERROR;
    }
    AppendSamples(s, map);
    gst_buffer_unmap(buffer, &map);
    gst_buffer_unref(buffer);
    const GstFlowReturn flow = DrawReady(self, false);
    return s.failed ? GST_FLOW_EOS : flow;
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    auto* self = GST_LUMORA(parent);
    Stream& s = *self->stream;
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const bool ok = SetAudioCaps(self, caps);
        gst_event_unref(event);
        // Caps the element refused have had its error; taking them lets upstream go on to its
        // first buffer, which ends the stream (see Chain).
        return ok || s.failed;
    }
    case GST_EVENT_SEGMENT:
        gst_event_copy_segment(event, &s.segment);
        RestartCount(s);
        return gst_pad_push_event(self->srcpad, event);
    case GST_EVENT_FLUSH_STOP:
        RestartCount(s);
        return gst_pad_push_event(self->srcpad, event);
    case GST_EVENT_EOS:
        if (s.have_audio && s.have_video && !s.restart && !s.failed) {
            DrawReady(self, true);
        }
        return gst_pad_push_event(self->srcpad, event);
    default:
        return gst_pad_event_default(pad, parent, event);
    }
}

// Upstream asks what the element takes. Where upstream can give nothing of it (no audioconvert
// before the element), the element takes what it is offered after all, so that the caps arrive
// and it can name them in its one error line, rather than upstream stopping with a bare
// "not-negotiated".
gboolean SinkQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_CAPS: {
        GstCaps* filter = nullptr;
        gst_query_parse_caps(query, &filter);
        GstCaps* templ = gst_pad_get_pad_template_caps(pad);
        GstCaps* result = nullptr;
        if (filter == nullptr) {
            result = gst_caps_ref(templ);
        } else if (gst_caps_can_intersect(filter, templ)) {
            result = gst_caps_intersect_full(filter, templ, GST_CAPS_INTERSECT_FIRST);
        } else {
            result = gst_caps_ref(filter);
        }
        gst_caps_unref(templ);
        gst_query_set_caps_result(query, result);
        gst_caps_unref(result);
        return TRUE;
    }
    case GST_QUERY_ACCEPT_CAPS:
        gst_query_set_accept_caps_result(query, TRUE);
        return TRUE;
    default:
        return gst_pad_query_default(pad, parent, query);
    }
}

gboolean SrcQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
    auto* self = GST_LUMORA(parent);
    if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY) {
        // A frame waits for its whole window: RecordSamples samples after its time.
        if (!gst_pad_peer_query(self->sinkpad, query)) {
            return FALSE;
        }
        gboolean live = FALSE;
        GstClockTime min = 0;
        GstClockTime max = 0;
        gst_query_parse_latency(query, &live, &min, &max);
        const int rate = self->stream->rate;
        if (rate > 0) {
            const GstClockTime wait =
                gst_util_uint64_scale(RecordSamples, GST_SECOND, static_cast<guint64>(rate));
            min += wait;
            if (GST_CLOCK_TIME_IS_VALID(max)) {
                max += wait;
            }
        }
        gst_query_set_latency(query, live, min, max);
        return TRUE;
    }
    return gst_pad_query_default(pad, parent, query);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    auto* self = GST_LUMORA(element);
    Stream& s = *self->stream;
    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY:
        s.failed = false;
        if (!LoadModule(self)) {
            return GST_STATE_CHANGE_FAILURE;
        }
        break;
    case GST_STATE_CHANGE_READY_TO_PAUSED:
        s.failed = false;
        s.started = false;
        s.have_audio = false;
        s.have_video = false;
        gst_segment_init(&s.segment, GST_FORMAT_TIME);
        RestartCount(s);
        break;
    default:
        break;
    }
    const GstStateChangeReturn result =
        GST_ELEMENT_CLASS(gst_lumora_parent_class)->change_state(element, transition);
    switch (transition) {
    case GST_STATE_CHANGE_PAUSED_TO_READY:
        ReleasePool(s);
        s.have_audio = false;
        s.have_video = false;
        s.step.reset();
        s.started = false;
        break;
    case GST_STATE_CHANGE_READY_TO_NULL:
        s.step.reset();
        s.module.reset();
        break;
    default:
        break;
    }
    return result;
}

void Toggle(GstLumora* self) {
    GST_OBJECT_LOCK(self);
    self->programme = self->programme == ProgrammeChoice::Cycling ? ProgrammeChoice::Palette
                                                                  : ProgrammeChoice::Cycling;
    GST_OBJECT_UNLOCK(self);
    g_object_notify(G_OBJECT(self), "programme");
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    auto* self = GST_LUMORA(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PropModule:
        if (GST_STATE(self) != GST_STATE_NULL) {
            GST_OBJECT_UNLOCK(self);
            g_warning("lumora: module can be changed only in the NULL state");
            return;
        }
        g_free(self->module_path);
        self->module_path = g_value_dup_string(value);
        if (self->module_path == nullptr) {
            self->module_path = g_strdup(DefaultModulePath().c_str());
        }
        break;
    case PropSamples:
        self->mapping = static_cast<SampleMapping>(g_value_get_enum(value));
        break;
    case PropProgramme:
        self->programme = static_cast<ProgrammeChoice>(g_value_get_enum(value));
        break;
    case PropTrail:
        self->trail = static_cast<Trail>(g_value_get_enum(value));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    auto* self = GST_LUMORA(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PropModule:
        g_value_set_string(value, self->module_path);
        break;
    case PropSamples:
        g_value_set_enum(value, static_cast<gint>(self->mapping));
        break;
    case PropProgramme:
        g_value_set_enum(value, static_cast<gint>(self->programme));
        break;
    case PropTrail:
        g_value_set_enum(value, static_cast<gint>(self->trail));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

void Finalize(GObject* object) {
    auto* self = GST_LUMORA(object);
    ReleasePool(*self->stream);
    delete self->stream;
    g_free(self->module_path);
    G_OBJECT_CLASS(gst_lumora_parent_class)->finalize(object);
}

} // namespace

static void gst_lumora_class_init(GstLumoraClass* klass) {
    auto* object_class = G_OBJECT_CLASS(klass);
    auto* element_class = GST_ELEMENT_CLASS(klass);
    object_class->set_property = SetProperty;
    object_class->get_property = GetProperty;
    object_class->finalize = Finalize;
    element_class->change_state = ChangeState;

    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    const std::string module = DefaultModulePath();
    g_object_class_install_property(
        object_class, PropModule,
        g_param_spec_string("module", "Module",
                            "Path of the Lumora module to load (each element loads a private "
                            "copy, so each drives its own show)",
                            module.c_str(),
                            static_cast<GParamFlags>(flags | GST_PARAM_MUTABLE_READY)));
    g_object_class_install_property(
        object_class, PropSamples,
        g_param_spec_enum("samples", "Samples",
                          "How a sample becomes the module's sample byte (as lumora --samples)",
                          SamplesType(), static_cast<gint>(SampleMapping::Offset),
                          static_cast<GParamFlags>(flags | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        object_class, PropProgramme,
        g_param_spec_enum("programme", "Programme",
                          "The running programme; setting the other one calls ToggleMode before "
                          "the next frame",
                          ProgrammeType(), static_cast<gint>(ProgrammeChoice::Cycling),
                          static_cast<GParamFlags>(flags | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        object_class, PropTrail,
        g_param_spec_enum("trail", "Trail",
                          "What happens to the picture before each frame (as lumora --trail)",
                          TrailType(), static_cast<gint>(Trail::Clear),
                          static_cast<GParamFlags>(flags | GST_PARAM_MUTABLE_PLAYING)));

    signals[SignalToggle] =
        g_signal_new_class_handler("toggle", G_TYPE_FROM_CLASS(klass),
                                   static_cast<GSignalFlags>(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
                                   G_CALLBACK(Toggle), nullptr, nullptr, nullptr, G_TYPE_NONE, 0);

    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(
        element_class, "Lumora", "Visualization",
        "Draws the sound with a Lumora module: the same frames as lumora render",
        "The Lumora developers");
    gst_type_mark_as_plugin_api(SamplesType(), static_cast<GstPluginAPIFlags>(0));
    gst_type_mark_as_plugin_api(ProgrammeType(), static_cast<GstPluginAPIFlags>(0));
    gst_type_mark_as_plugin_api(TrailType(), static_cast<GstPluginAPIFlags>(0));
}

static void gst_lumora_init(GstLumora* self) {
    self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_chain_function(self->sinkpad, Chain);
    gst_pad_set_event_function(self->sinkpad, SinkEvent);
    gst_pad_set_query_function(self->sinkpad, SinkQuery);
    gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
    self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_query_function(self->srcpad, SrcQuery);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    self->module_path = g_strdup(DefaultModulePath().c_str());
    self->mapping = SampleMapping::Offset;
    self->programme = ProgrammeChoice::Cycling;
    self->trail = Trail::Clear;
    self->stream = new Stream;
}

namespace {

gboolean PluginInit(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(lumora_debug, "lumora", 0, "Lumora visualisation");
    return GST_ELEMENT_REGISTER(lumora, plugin);
}

} // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, lumora,
                  "Lumora: the sound drawn by a Lumora module", PluginInit, LUMORA_VERSION,
                  "MIT/X11", "lumora", "Unknown package origin")
