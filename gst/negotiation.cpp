// Negotiation and the buffer pool: the audio the element takes, the picture's size and rate
// from what downstream takes, and where the output buffers come from.
#include <gst/audio/audio.h>

#include <algorithm>
#include <vector>

#include "base/traced_channels.h"
#include "element.h"
#include "frame/frame_buffer.h"
#include "frame_memory.h"

namespace lumora::gst {

using host::MaxPictureSide;
using host::MinPictureHeight;
using host::MinPictureWidth;

void ReleasePool(Stream& s) {
    if (s.pool != nullptr) {
        gst_buffer_pool_set_active(s.pool, FALSE);
        gst_object_unref(s.pool);
        s.pool = nullptr;
    }
}

namespace {

GValue IntRange(int min, int max, int step) {
    GValue range = G_VALUE_INIT;
    g_value_init(&range, GST_TYPE_INT_RANGE);
    gst_value_set_int_range_step(&range, min, max, step);
    return range;
}

// The pictures the element gives: the module's own pixels at any size it draws, and I420 as
// lumora render converts them for its encoders (BT.601, limited range: bt601), in whole 2x2
// blocks. Where downstream takes both (a converter), it names the one it prefers first.
GstCaps* DrawableCaps() {
    GstCaps* caps = gst_caps_new_empty();
    for (const char* format : {LUMORA_VIDEO_FORMAT, "I420"}) {
        const bool blocks = g_strcmp0(format, "I420") == 0;
        GstStructure* structure =
            gst_structure_new("video/x-raw", "format", G_TYPE_STRING, format, "framerate",
                              GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT, 1, nullptr);
        const int step = blocks ? 2 : 1;
        GValue width = IntRange(blocks ? 2 : MinPictureWidth, MaxPictureSide, step);
        GValue height =
            IntRange(blocks ? MinPictureHeight + 1 : MinPictureHeight, MaxPictureSide, step);
        gst_structure_take_value(structure, "width", &width);
        gst_structure_take_value(structure, "height", &height);
        if (blocks) {
            gst_structure_set(structure, "colorimetry", G_TYPE_STRING, GST_VIDEO_COLORIMETRY_BT601,
                              nullptr);
        }
        gst_caps_append_structure(caps, structure);
    }
    return caps;
}

// What downstream takes within the sizes the module draws, fixated where it leaves the picture
// open to lumora render's defaults; null (with the error posted) where it takes nothing.
GstCaps* ChooseCaps(GstLumora* self) {
    // First what downstream takes within the sizes the module draws; only when that is nothing,
    // what it takes at all, to name the size it asks for.
    // Downstream's caps are asked without a filter: a converter then lists first the format
    // that it would pass through.
    GstCaps* peer = gst_pad_peer_query_caps(self->srcpad, nullptr);
    GstCaps* drawable = DrawableCaps();
    GstCaps* caps = gst_caps_intersect_full(peer, drawable, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(drawable);
    if (gst_caps_is_empty(caps)) {
        gst_caps_unref(caps);
        GstCaps* templ = gst_pad_get_pad_template_caps(self->srcpad);
        caps = gst_caps_intersect_full(peer, templ, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(templ);
    }
    gst_caps_unref(peer);
    GST_DEBUG_OBJECT(self, "downstream takes %" GST_PTR_FORMAT, caps);
    if (gst_caps_is_empty(caps)) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("downstream takes no video/x-raw " LUMORA_VIDEO_FORMAT
                      " or I420 at any size: lumora gives only those (put videoconvert after it)"),
                     (nullptr));
        return nullptr;
    }
    caps = gst_caps_truncate(caps);
    caps = gst_caps_make_writable(caps);
    GstStructure* structure = gst_caps_get_structure(caps, 0);
    gst_structure_fixate_field_nearest_int(structure, "width", host::DefaultPictureWidth);
    gst_structure_fixate_field_nearest_int(structure, "height", host::DefaultPictureHeight);
    gst_structure_fixate_field_nearest_fraction(structure, "framerate",
                                                static_cast<gint>(host::DefaultFrameRate.num),
                                                static_cast<gint>(host::DefaultFrameRate.den));
    return gst_caps_fixate(caps);
}

// Whether the picture of info is one the module draws at a rate the element can count.
bool CheckVideo(GstLumora* self, const GstVideoInfo& info) {
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (width < MinPictureWidth || width > MaxPictureSide || height < MinPictureHeight ||
        height > MaxPictureSide) {
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("size %dx%d refused: the module draws widths %d..%d and heights %d..%d",
                      width, height, MinPictureWidth, MaxPictureSide, MinPictureHeight,
                      MaxPictureSide),
                     (nullptr));
        return false;
    }
    if (GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_I420 &&
        (width % 2 != 0 || height % 2 != 0)) {
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("size %dx%d refused for I420: lumora converts whole 2x2 blocks (ask for an "
                      "even size, or put videoconvert after it)",
                      width, height),
                     (nullptr));
        return false;
    }
    if (GST_VIDEO_INFO_FPS_N(&info) <= 0 || GST_VIDEO_INFO_FPS_D(&info) <= 0) {
        LUMORA_ERROR(self, CORE, NEGOTIATION,
                     ("frame rate %d/%d refused: lumora needs a fixed rate above 0",
                      GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)),
                     (nullptr));
        return false;
    }
    return true;
}

// Whether downstream's pool hands out nothing but ordinary memory: a plain video (or generic)
// pool, and system memory or no allocator named. Such buffers are no better than the element's
// own, whose memory knows what the element left in it (see frame_memory.h).
bool PlainPool(GstBufferPool* pool, GstQuery* query) {
    const GType type = G_OBJECT_TYPE(pool);
    if (type != GST_TYPE_VIDEO_BUFFER_POOL && type != GST_TYPE_BUFFER_POOL) {
        return false;
    }
    if (gst_query_get_n_allocation_params(query) == 0) {
        return true;
    }
    GstAllocator* allocator = nullptr;
    gst_query_parse_nth_allocation_param(query, 0, &allocator, nullptr);
    if (allocator == nullptr) {
        return true;
    }
    const bool system = g_strcmp0(allocator->mem_type, GST_ALLOCATOR_SYSMEM) == 0;
    gst_object_unref(allocator);
    return system;
}

// The pool of the output buffers, active, for frames of caps; null where it cannot be set up.
// Downstream's pool where it offers memory of its own (a window's, a device's), else the
// element's own pool with the size and counts that downstream asks for.
GstBufferPool* ChoosePool(GstLumora* self, GstCaps* caps, const GstVideoInfo& info) {
    GstQuery* query = gst_query_new_allocation(caps, TRUE);
    if (!gst_pad_peer_query(self->srcpad, query)) {
        GST_DEBUG_OBJECT(self, "downstream answered no allocation query");
    }
    GstBufferPool* pool = nullptr;
    guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&info));
    guint min = 0;
    guint max = 0;
    if (gst_query_get_n_allocation_pools(query) > 0) {
        gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
        size = std::max(size, static_cast<guint>(GST_VIDEO_INFO_SIZE(&info)));
    }
    if (pool != nullptr) {
        GST_DEBUG_OBJECT(self, "downstream offers %" GST_PTR_FORMAT " (%s): size %u, %u..%u", pool,
                         G_OBJECT_TYPE_NAME(pool), size, min, max);
        if (PlainPool(pool, query)) {
            GST_DEBUG_OBJECT(self, "its memory is ordinary: our own pool takes its place");
            gst_object_unref(pool);
            pool = nullptr;
        }
    } else {
        GST_DEBUG_OBJECT(self, "downstream offers no pool");
    }
    const bool ours = pool == nullptr;
    if (ours) {
        pool = gst_video_buffer_pool_new();
    }
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, min, max);
    if (ours) {
        GstAllocator* allocator = FrameAllocatorNew();
        gst_buffer_pool_config_set_allocator(config, allocator, nullptr);
        gst_object_unref(allocator);
    }
    if (gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr)) {
        gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    }
    gst_query_unref(query);
    if (!gst_buffer_pool_set_config(pool, config) || !gst_buffer_pool_set_active(pool, TRUE)) {
        gst_object_unref(pool);
        return nullptr;
    }
    GST_INFO_OBJECT(self, "output buffers from %s pool", ours ? "our own" : "downstream's");
    return pool;
}

} // namespace

// Chooses the picture's size and rate from what downstream takes, checks them, and sets up the
// buffers.
bool NegotiateVideo(GstLumora* self) {
    Stream& s = *self->stream;
    GstCaps* caps = ChooseCaps(self);
    if (caps == nullptr) {
        return false;
    }
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps)) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION, ("downstream asks for unusable video caps"),
                     (nullptr));
        return false;
    }
    if (!CheckVideo(self, info)) {
        gst_caps_unref(caps);
        return false;
    }
    GST_INFO_OBJECT(self, "video caps %" GST_PTR_FORMAT, caps);
    if (!gst_pad_set_caps(self->srcpad, caps)) {
        gst_caps_unref(caps);
        LUMORA_ERROR(self, CORE, NEGOTIATION, ("downstream refused the video caps"), (nullptr));
        return false;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    GstBufferPool* pool = ChoosePool(self, caps, info);
    gst_caps_unref(caps);
    if (pool == nullptr) {
        LUMORA_ERROR(self, RESOURCE, SETTINGS, ("cannot set up buffers of %dx%d", width, height),
                     (nullptr));
        return false;
    }
    ReleasePool(s);
    s.pool = pool;
    s.video = info;
    s.writer.Resize(width, height);
    s.have_video = true;
    GST_OBJECT_LOCK(self);
    self->frame_duration =
        gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&info), GST_VIDEO_INFO_FPS_N(&info));
    GST_OBJECT_UNLOCK(self);
    // Frame numbers and times belong to the rate: a new one starts the count over.
    s.clock.SetRates(s.clock.SampleRate(),
                     host::FrameRate{GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)});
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
    GST_DEBUG_OBJECT(self, "audio caps %" GST_PTR_FORMAT, caps);
    s.s16 = GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_S16;
    s.channels = GST_AUDIO_INFO_CHANNELS(&info);
    std::vector<host::ChannelPosition> positions;
    for (int c = 0; c < s.channels; ++c) {
        const GstAudioChannelPosition position = info.position[c];
        positions.push_back(
            position == GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT    ? host::ChannelPosition::FrontLeft
            : position == GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT ? host::ChannelPosition::FrontRight
            : position == GST_AUDIO_CHANNEL_POSITION_NONE        ? host::ChannelPosition::Unnamed
                                                                 : host::ChannelPosition::Other);
    }
    const host::TracedChannels traced = host::ChooseTracedChannels(positions);
    s.upper_channel = traced.upper;
    s.lower_channel = traced.lower;
    s.have_audio = true;
    s.clock.SetRates(GST_AUDIO_INFO_RATE(&info), s.clock.Fps());
    return NegotiateVideo(self);
}

} // namespace lumora::gst
