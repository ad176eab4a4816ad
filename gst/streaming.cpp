// The streaming side: samples in, frames out. Each buffer's samples join the count (see
// frame/sample_clock.h); every frame whose window has arrived is drawn and sent, unless
// downstream's quality-of-service events say it would arrive too late to be shown: then it is drawn
// (the show goes on exactly as in lumora render) but neither written nor sent, and a QoS message
// says so.
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "base/message_line.h"
#include "element.h"
#include "module_lookup.h"

static_assert(lumora::host::SampleClock::NoTime == GST_CLOCK_TIME_NONE);

namespace lumora::gst {

bool LoadModule(GstLumora* self) {
    GST_OBJECT_LOCK(self);
    const std::string path = self->module_path;
    GST_OBJECT_UNLOCK(self);
    try {
        self->stream->module = host::OpenPrivateModule(path);
    } catch (const std::exception& e) {
        self->stream->module.reset();
        LUMORA_ERROR(self, RESOURCE, OPEN_READ, ("%s", host::MessageLine(e.what()).c_str()),
                     (nullptr));
        return false;
    }
    GST_DEBUG_OBJECT(self, "module %s", path.c_str());
    return true;
}

void StartStream(GstLumora* self) {
    Stream& s = *self->stream;
    s.failed = false;
    s.driver.reset();
    s.have_audio = false;
    s.have_video = false;
    s.processed = 0;
    s.dropped = 0;
    gst_segment_init(&s.segment, GST_FORMAT_TIME);
    s.clock.Restart();
    GST_OBJECT_LOCK(self);
    self->qos = Qos{};
    GST_OBJECT_UNLOCK(self);
}

void StopStream(GstLumora* self) {
    Stream& s = *self->stream;
    GST_INFO_OBJECT(self,
                    "%" G_GUINT64_FORMAT " frames written by replacing marks, %" G_GUINT64_FORMAT
                    " whole; %" G_GUINT64_FORMAT " skipped as late",
                    s.writer.ByMarks(), s.writer.Whole(), s.dropped);
    ReleasePool(s);
    s.have_audio = false;
    s.have_video = false;
    s.driver.reset();
}

namespace {

void ResetQos(GstLumora* self) {
    GST_OBJECT_LOCK(self);
    self->qos = Qos{};
    GST_OBJECT_UNLOCK(self);
}

// Brings the show where the properties say before a frame: started (on a black picture), the
// samples' mapping, the programme chosen, the trail.
bool PrepareShow(GstLumora* self) {
    Stream& s = *self->stream;
    GST_OBJECT_LOCK(self);
    const host::ShowSettings wanted{self->mapping, self->programme, self->trail};
    GST_OBJECT_UNLOCK(self);
    if (!s.driver) {
        s.driver = std::make_unique<host::FrameDriver>(s.module->Descriptor(), wanted.mapping);
    }
    if (!s.driver->Started()) {
        s.writer.Restart();
    }
    if (!s.driver->Follow(wanted, &s.writer.PictureTrail())) {
        LUMORA_ERROR(self, LIBRARY, FAILED,
                     ("module %s exports no ToggleMode: it cannot switch programme",
                      host::MessageLine(s.module->Path().string()).c_str()),
                     (nullptr));
        return false;
    }
    return true;
}

// Whether frame k, shown from time for duration, would reach downstream after the earliest time
// its last QoS event asked for; if so, posts the QoS message that says it is skipped.
bool TooLate(GstLumora* self, GstClockTime time, GstClockTime duration) {
    Stream& s = *self->stream;
    GST_OBJECT_LOCK(self);
    const Qos qos = self->qos;
    GST_OBJECT_UNLOCK(self);
    if (!GST_CLOCK_TIME_IS_VALID(qos.earliest_time) || !GST_CLOCK_TIME_IS_VALID(time)) {
        return false;
    }
    const GstClockTime running = gst_segment_to_running_time(&s.segment, GST_FORMAT_TIME, time);
    if (!GST_CLOCK_TIME_IS_VALID(running) || running + duration > qos.earliest_time) {
        return false;
    }
    s.dropped += 1;
    GST_DEBUG_OBJECT(self,
                     "frame at %" GST_TIME_FORMAT " skipped: it ends before %" GST_TIME_FORMAT,
                     GST_TIME_ARGS(running + duration), GST_TIME_ARGS(qos.earliest_time));
    GstMessage* message = gst_message_new_qos(
        GST_OBJECT(self), FALSE, running,
        gst_segment_to_stream_time(&s.segment, GST_FORMAT_TIME, time), time, duration);
    gst_message_set_qos_values(message, GST_CLOCK_DIFF(running + duration, qos.earliest_time),
                               qos.proportion, 1000000);
    gst_message_set_qos_stats(message, GST_FORMAT_BUFFERS, s.processed, s.dropped);
    gst_element_post_message(GST_ELEMENT(self), message);
    return true;
}

// Draws the next frame and sends it, unless it is too late.
GstFlowReturn DrawFrame(GstLumora* self) {
    Stream& s = *self->stream;
    const GstClockTime time = s.clock.FrameTime(s.clock.NextFrame());
    const GstClockTime running =
        GST_CLOCK_TIME_IS_VALID(time)
            ? gst_segment_to_running_time(&s.segment, GST_FORMAT_TIME, time)
            : GST_CLOCK_TIME_NONE;
    if (GST_CLOCK_TIME_IS_VALID(running)) {
        // Controlled properties take their values at the frame's running time.
        gst_object_sync_values(GST_OBJECT(self), running);
    }
    if (!PrepareShow(self)) {
        return GST_FLOW_ERROR;
    }
    s.clock.CutWindow(s.window_upper, s.window_lower);
    s.driver->Draw(s.writer.PictureTrail(), s.window_upper, s.window_lower, s.writer.Picture(),
                   s.writer.Width(), s.writer.Height());
    const int64_t k = s.clock.NextFrame();
    s.clock.FrameDone();
    const GstClockTime duration = s.clock.FrameDuration(k);
    if (TooLate(self, time, duration)) {
        return GST_FLOW_OK;
    }

    GstBuffer* buffer = nullptr;
    const GstFlowReturn flow = gst_buffer_pool_acquire_buffer(s.pool, &buffer, nullptr);
    if (flow != GST_FLOW_OK) {
        return flow;
    }
    if (!s.writer.Write(buffer, s.video)) {
        gst_buffer_unref(buffer);
        LUMORA_ERROR(self, RESOURCE, WRITE, ("cannot map an output buffer"), (nullptr));
        return GST_FLOW_ERROR;
    }
    GST_BUFFER_PTS(buffer) = time;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = duration;
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(k);
    if (k == 0) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    }
    s.processed += 1;
    return gst_pad_push(self->srcpad, buffer);
}

// Draws every frame whose window has arrived (at the end, every frame whose first sample
// arrived), then forgets the samples no frame needs.
GstFlowReturn DrawReady(GstLumora* self, bool at_end) {
    Stream& s = *self->stream;
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK && s.clock.FrameReady(at_end)) {
        flow = DrawFrame(self);
    }
    s.clock.Forget();
    return flow;
}

} // namespace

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
    s.clock.BeginBuffer(GST_CLOCK_TIME_IS_VALID(pts) ? pts : host::SampleClock::NoTime,
                        GST_BUFFER_IS_DISCONT(buffer), s.segment.start);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_buffer_unref(buffer);
        LUMORA_ERROR(self, RESOURCE, READ, ("cannot map an audio buffer"), (nullptr));
        return GST_FLOW_ERROR;
    }
    // Whole frames of samples only; the buffer's memory may be unaligned for its samples.
    const size_t count = map.size / (static_cast<size_t>(s.channels) * (s.s16 ? 2 : 4));
    const size_t samples = count * static_cast<size_t>(s.channels);
    if (s.s16) {
        std::vector<int16_t> copy(samples);
        std::memcpy(copy.data(), map.data, samples * sizeof(int16_t));
        s.clock.Append(std::span<const int16_t>(copy), s.channels, s.upper_channel,
                       s.lower_channel);
    } else {
        std::vector<float> copy(samples);
        std::memcpy(copy.data(), map.data, samples * sizeof(float));
        s.clock.Append(std::span<const float>(copy), s.channels, s.upper_channel, s.lower_channel);
    }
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
        s.clock.Restart();
        ResetQos(self);
        return gst_pad_push_event(self->srcpad, event);
    case GST_EVENT_FLUSH_STOP:
        s.clock.Restart();
        ResetQos(self);
        return gst_pad_push_event(self->srcpad, event);
    case GST_EVENT_EOS:
        if (s.have_audio && s.have_video && !s.failed) {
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

// Downstream's QoS events: a frame that would end before the earliest time downstream can still
// show is skipped. Late by diff at timestamp, the next frame it can show is about
// timestamp + 2 * diff + a frame away; early, anything from timestamp + diff on.
gboolean SrcEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    auto* self = GST_LUMORA(parent);
    if (GST_EVENT_TYPE(event) == GST_EVENT_QOS) {
        GstQOSType type = GST_QOS_TYPE_OVERFLOW;
        gdouble proportion = 1.0;
        GstClockTimeDiff diff = 0;
        GstClockTime timestamp = GST_CLOCK_TIME_NONE;
        gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
        GST_OBJECT_LOCK(self);
        const GstClockTime frame = self->frame_duration;
        self->qos.proportion = proportion;
        if (!GST_CLOCK_TIME_IS_VALID(timestamp)) {
            self->qos.earliest_time = GST_CLOCK_TIME_NONE;
        } else if (diff >= 0) {
            self->qos.earliest_time = timestamp + 2 * static_cast<GstClockTime>(diff) +
                                      (GST_CLOCK_TIME_IS_VALID(frame) ? frame : 0);
        } else {
            const auto early = static_cast<GstClockTime>(-diff);
            self->qos.earliest_time = timestamp > early ? timestamp - early : 0;
        }
        const GstClockTime earliest = self->qos.earliest_time;
        GST_OBJECT_UNLOCK(self);
        GST_LOG_OBJECT(self,
                       "QoS: proportion %g, diff %" G_GINT64_FORMAT ", earliest %" GST_TIME_FORMAT,
                       proportion, diff, GST_TIME_ARGS(earliest));
    }
    return gst_pad_event_default(pad, parent, event);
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
        const GstClockTime wait = self->stream->clock.WindowWait();
        min += wait;
        if (GST_CLOCK_TIME_IS_VALID(max)) {
            max += wait;
        }
        gst_query_set_latency(query, live, min, max);
        return TRUE;
    }
    return gst_pad_query_default(pad, parent, query);
}

} // namespace lumora::gst
