/* Drives the element from a program, where gst-launch-1.0 cannot:
 *
 *   gst_driver toggle PIPELINE N    runs PIPELINE (its lumora named "vis") to the end and emits
 *                                   "toggle" on vis from the streaming thread once N frames have
 *                                   left it, so the frame after them is the first toggled one
 *   gst_driver spread PIPELINE      runs PIPELINE (ending in an appsink named "out" that takes
 *                                   BGRx) to the end and prints the frames and the most rows
 *                                   that any one frame lit
 *   gst_driver pool PIPELINE        runs PIPELINE to the end, its element named "out" answering
 *                                   the allocation query with a pool of a type of its own (as a
 *                                   window's or a device's pool is), the only pool on offer
 *   gst_driver playbin URI          plays URI in playbin with vis-plugin=lumora and the vis flag
 *                                   into an appsink; after some frames seeks to the middle and
 *                                   requires frames with traces on both sides of the seek
 *   gst_driver rounding PIPELINE    runs PIPELINE (its lumora named "vis") to the end with the
 *                                   streaming thread rounding toward zero from before the
 *                                   element's first buffer, and requires that thread to round so
 *                                   after every frame the element sends and before every later
 *                                   buffer it takes: the module's own mode stays inside it
 *
 * Exit status 0 on success; an error message on the bus or a failed check prints one line and
 * exits 1. */
#include <fenv.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

static int fail(const char* what) {
    fprintf(stderr, "gst_driver: %s\n", what);
    return 1;
}

/* The pipeline of a description, or NULL after saying why. */
static GstElement* launch(const char* description) {
    GError* error = NULL;
    GstElement* pipeline = gst_parse_launch(description, &error);
    if (pipeline == NULL) {
        fprintf(stderr, "gst_driver: %s\n", error->message);
        g_error_free(error);
    }
    return pipeline;
}

/* Runs until EOS or an error; answers 0 on EOS. */
static int run_to_end(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    int status = 0;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        status = 1;
    }
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 120 * GST_SECOND, (GstMessageType)(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (message == NULL) {
        status = fail("no end of stream within 120 s");
    } else {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = NULL;
            gst_message_parse_error(message, &error, NULL);
            fprintf(stderr, "gst_driver: error: %s\n", error->message);
            g_error_free(error);
            status = 1;
        }
        gst_message_unref(message);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    return status;
}

struct ToggleAfter {
    GstElement* vis;
    gint64 frames;
    gint64 after;
};

static GstPadProbeReturn count_frame(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    (void)pad;
    (void)info;
    struct ToggleAfter* toggle = data;
    toggle->frames += 1;
    if (toggle->frames == toggle->after) {
        g_signal_emit_by_name(toggle->vis, "toggle");
    }
    return GST_PAD_PROBE_OK;
}

static int toggle_main(const char* description, gint64 after) {
    GstElement* pipeline = launch(description);
    if (pipeline == NULL) {
        return 1;
    }
    struct ToggleAfter toggle = {gst_bin_get_by_name(GST_BIN(pipeline), "vis"), 0, after};
    if (toggle.vis == NULL) {
        return fail("the pipeline has no element named vis");
    }
    GstPad* src = gst_element_get_static_pad(toggle.vis, "src");
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, count_frame, &toggle, NULL);
    gst_object_unref(src);
    const int status = run_to_end(pipeline);
    gst_object_unref(toggle.vis);
    gst_object_unref(pipeline);
    if (status == 0 && toggle.frames <= after) {
        return fail("the stream ended before the toggle");
    }
    return status;
}

/* The rounding direction of the calling thread as FE_* names it, or -1 where its units disagree
 * (on x86 the x87 control word, which fegetround reads, and the SSE control word). */
static int thread_rounding(void) {
    const int rounding = fegetround();
#if defined(__x86_64__) || defined(__i386__)
    /* MXCSR's rounding bits (13-14) are the x87 control word's (10-11), three places up. */
    if ((int)((_mm_getcsr() >> 3) & 0xC00) != rounding) {
        return -1;
    }
#endif
    return rounding;
}

struct Rounding {
    gboolean set;
    gint64 checks;
    gint64 wrong;
    int seen; /* the first wrong reading */
};

static void check_rounding(struct Rounding* r) {
    const int now = thread_rounding();
    r->checks += 1;
    if (now != FE_TOWARDZERO && r->wrong++ == 0) {
        r->seen = now;
    }
}

/* On the element's sink pad, the streaming thread before the element takes the buffer. */
static GstPadProbeReturn round_in(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    (void)pad;
    (void)info;
    struct Rounding* r = data;
    if (!r->set) {
        fesetround(FE_TOWARDZERO);
        r->set = TRUE;
    } else {
        check_rounding(r);
    }
    return GST_PAD_PROBE_OK;
}

/* On its source pad: the same thread, the element's frame just drawn. */
static GstPadProbeReturn round_out(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    (void)pad;
    (void)info;
    check_rounding(data);
    return GST_PAD_PROBE_OK;
}

static int rounding_main(const char* description) {
    GstElement* pipeline = launch(description);
    if (pipeline == NULL) {
        return 1;
    }
    GstElement* vis = gst_bin_get_by_name(GST_BIN(pipeline), "vis");
    if (vis == NULL) {
        return fail("the pipeline has no element named vis");
    }
    struct Rounding r = {FALSE, 0, 0, 0};
    GstPad* sink = gst_element_get_static_pad(vis, "sink");
    GstPad* src = gst_element_get_static_pad(vis, "src");
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, round_in, &r, NULL);
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, round_out, &r, NULL);
    gst_object_unref(sink);
    gst_object_unref(src);
    const int status = run_to_end(pipeline);
    gst_object_unref(vis);
    gst_object_unref(pipeline);
    printf("rounding: %" G_GINT64_FORMAT " checks, %" G_GINT64_FORMAT " not toward zero\n",
           r.checks, r.wrong);
    if (status != 0) {
        return status;
    }
    if (r.checks < 10) {
        return fail("too few buffers to check the rounding");
    }
    if (r.wrong > 0) {
        fprintf(stderr,
                "gst_driver: the streaming thread rounds %s after the element, not toward zero\n",
                r.seen == FE_TONEAREST ? "to nearest"
                : r.seen == -1         ? "one way in x87 and another in SSE"
                                       : "otherwise");
        return 1;
    }
    return 0;
}

/* A pool of a type of its own: to the element, memory that downstream wants its buffers in. */
typedef struct {
    GstBufferPool parent;
} DevicePool;
typedef struct {
    GstBufferPoolClass parent_class;
} DevicePoolClass;
G_DEFINE_TYPE(DevicePool, device_pool, GST_TYPE_BUFFER_POOL)
static void device_pool_class_init(DevicePoolClass* klass) {
    (void)klass;
}
static void device_pool_init(DevicePool* pool) {
    (void)pool;
}

static GstPadProbeReturn offer_pool(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    (void)pad;
    (void)data;
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* caps = NULL;
    gst_query_parse_allocation(query, &caps, NULL);
    GstVideoInfo video;
    if (caps == NULL || !gst_video_info_from_caps(&video, caps)) {
        return GST_PAD_PROBE_OK;
    }
    GstBufferPool* pool = g_object_new(device_pool_get_type(), NULL);
    gst_query_add_allocation_pool(query, pool, (guint)GST_VIDEO_INFO_SIZE(&video), 2, 0);
    gst_object_unref(pool);
    GST_PAD_PROBE_INFO_DATA(info) = query;
    return GST_PAD_PROBE_HANDLED;
}

static int pool_main(const char* description) {
    GstElement* pipeline = launch(description);
    if (pipeline == NULL) {
        return 1;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    if (out == NULL) {
        return fail("the pipeline has no element named out");
    }
    GstPad* sink = gst_element_get_static_pad(out, "sink");
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, offer_pool, NULL, NULL);
    gst_object_unref(sink);
    gst_object_unref(out);
    const int status = run_to_end(pipeline);
    gst_object_unref(pipeline);
    return status;
}

/* Whether the frame holds any pixel that is not black. */
static gboolean has_traces(GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    gboolean drawn = FALSE;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        for (gsize i = 0; i < map.size && !drawn; i += 4) {
            drawn = map.data[i] != 0 || map.data[i + 1] != 0 || map.data[i + 2] != 0;
        }
        gst_buffer_unmap(buffer, &map);
    }
    return drawn;
}

static int bus_error(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (message == NULL) {
        return 0;
    }
    GError* error = NULL;
    gst_message_parse_error(message, &error, NULL);
    fprintf(stderr, "gst_driver: error: %s\n", error->message);
    g_error_free(error);
    gst_message_unref(message);
    return 1;
}

static int playbin_main(const char* uri) {
    enum { FlagAudio = 1 << 1, FlagVis = 1 << 3 };
    const gint64 seek_to = 2 * GST_SECOND;
    const int before_seek = 10;
    GstElement* playbin = gst_element_factory_make("playbin", NULL);
    GstElement* vis = gst_element_factory_make("lumora", NULL);
    GstElement* audio = gst_element_factory_make("fakesink", NULL);
    GstElement* video = gst_element_factory_make("appsink", NULL);
    if (playbin == NULL || vis == NULL || audio == NULL || video == NULL) {
        return fail("cannot make playbin, lumora, fakesink or appsink");
    }
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,width=160,height=120");
    g_object_set(video, "caps", caps, "sync", FALSE, NULL);
    gst_caps_unref(caps);
    g_object_set(audio, "sync", FALSE, NULL);
    g_object_set(playbin, "uri", uri, "vis-plugin", vis, "audio-sink", audio, "video-sink", video,
                 "flags", FlagAudio | FlagVis, NULL);
    GstAppSink* sink = GST_APP_SINK(video);
    gst_element_set_state(playbin, GST_STATE_PLAYING);

    int before = 0, after = 0, drawn_before = 0, drawn_after = 0;
    gboolean sought = FALSE;
    for (;;) {
        if (bus_error(playbin)) {
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
            return 1;
        }
        GstSample* sample = gst_app_sink_try_pull_sample(sink, 10 * GST_SECOND);
        if (sample == NULL) {
            break; /* the end, or nothing for 10 s */
        }
        const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
        if (!sought) {
            before += 1;
            drawn_before += has_traces(sample);
            if (before == before_seek) {
                if (!gst_element_seek_simple(playbin, GST_FORMAT_TIME,
                                             GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE,
                                             seek_to)) {
                    gst_sample_unref(sample);
                    return fail("playbin refused the seek");
                }
                sought = TRUE;
            }
        } else if (GST_CLOCK_TIME_IS_VALID(pts) && (gint64)pts >= seek_to - GST_SECOND / 10) {
            after += 1;
            drawn_after += has_traces(sample);
        }
        gst_sample_unref(sample);
    }
    const gboolean ended = gst_app_sink_is_eos(sink);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    printf("playbin: %d frames before the seek (%d with traces), %d after (%d with traces)\n",
           before, drawn_before, after, drawn_after);
    if (!ended) {
        return fail("playbin did not reach the end");
    }
    if (before < before_seek || drawn_before == 0) {
        return fail("no frames with traces before the seek");
    }
    if (after < 10 || drawn_after == 0) {
        return fail("no frames with traces after the seek");
    }
    return 0;
}

/* The number of rows of a BGRx frame that hold a pixel that is not black. */
static int lit_rows(GstSample* sample) {
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    int rows = 0;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
        !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return -1;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    for (int y = 0; y < GST_VIDEO_INFO_HEIGHT(&info); ++y) {
        const guint8* row = map.data + (gsize)y * (gsize)stride;
        int lit = 0;
        for (int x = 0; x < width && !lit; ++x) {
            lit = (row[4 * x] | row[4 * x + 1] | row[4 * x + 2]) != 0;
        }
        rows += lit;
    }
    gst_buffer_unmap(buffer, &map);
    return rows;
}

static int spread_main(const char* description) {
    GstElement* pipeline = launch(description);
    if (pipeline == NULL) {
        return 1;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    if (out == NULL) {
        return fail("the pipeline has no appsink named out");
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    int frames = 0, most = 0, status = 0;
    for (;;) {
        if (bus_error(pipeline)) {
            status = 1;
            break;
        }
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 10 * GST_SECOND);
        if (sample == NULL) {
            if (!gst_app_sink_is_eos(GST_APP_SINK(out))) {
                status = fail("no frame for 10 s");
            }
            break;
        }
        const int rows = lit_rows(sample);
        most = rows > most ? rows : most;
        frames += 1;
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(out);
    gst_object_unref(pipeline);
    printf("%d frames, at most %d rows lit\n", frames, most);
    return status;
}

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    if (argc == 4 && strcmp(argv[1], "toggle") == 0) {
        return toggle_main(argv[2], g_ascii_strtoll(argv[3], NULL, 10));
    }
    if (argc == 3 && strcmp(argv[1], "spread") == 0) {
        return spread_main(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "pool") == 0) {
        return pool_main(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "playbin") == 0) {
        return playbin_main(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "rounding") == 0) {
        return rounding_main(argv[2]);
    }
    fprintf(stderr, "usage: gst_driver toggle PIPELINE N | spread PIPELINE | pool PIPELINE | "
                    "playbin URI | rounding PIPELINE\n");
    return 2;
}
