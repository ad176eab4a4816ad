// The GStreamer element `lumora`: audio in, the module's frames out. It hosts the module as the
// lumora program does (a private copy per element, so each element drives its own show) and
// draws frame k from the same 512 samples per trace as frame k of `lumora render`.
//
// This file is the GObject side: the properties, the "toggle" signal, the pads, the states and
// the plug-in. The rest lies beside it: module_lookup (which module), negotiation (caps and
// buffers), frame_writer (the trail and the marks), streaming (the pads' work and quality of
// service); which samples and times a frame has is the frame layer's sample clock.
#include <gst/audio/audio.h>

#include <string>

#include "element.h"
#include "frame/value_names.h"
#include "module_lookup.h"

// Registers the element class with GStreamer and turns property writes, the signal and state
// changes into fields and calls that the streaming side works from. Plug-in init registers the
// type, class init installs what all elements share, and instance init gives each element its
// defaults, its two pads and its Stream. The property fields are read and written under the object
// lock. The Stream lives from instance init to finalize, while the module inside it is loaded on
// the way from NULL to READY and dropped on the way back.
GST_DEBUG_CATEGORY(lumora_debug);

namespace {

using lumora::host::EnumOption;
using lumora::host::Programme;
using lumora::host::ProgrammeOption;
using lumora::host::SampleMapping;
using lumora::host::SampleMappingOption;
using lumora::host::Trail;
using lumora::host::TrailOption;

// Ids start at 1 because GObject reserves property id 0.
enum Property { PropModule = 1, PropSamples, PropProgramme, PropTrail };

enum Signal { SignalToggle, SignalCount };
guint signals[SignalCount];

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(
        F32) " }, layout = (string) interleaved, rate = (int) [ 1, MAX ], channels = (int) [ 1, "
             "MAX ]"));

// These ranges are wider than what the module draws: negotiation narrows them, and falls back on
// this template to name a size it refuses. The rate starts just above 0, so a variable rate (0/1)
// never matches.
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { " LUMORA_VIDEO_FORMAT
                    ", I420 }, width = (int) [ 1, MAX ], height = (int) [ 1, MAX ], framerate = "
                    "(fraction) [ 1/2147483647, 2147483647/1 ]"));

// The enum type of an option, its nicks and blurbs from the option's table (the words of
// lumora's options). The tables' strings are literals: data() ends in a NUL.
template <class Enum> GType EnumType(const char* type_name, const EnumOption<Enum>& option) {
    // One entry more than the options: GObject reads the array up to a zeroed entry, which g_new0
    // leaves at the end. It keeps the pointer instead of copying, so the array must not be freed.
    auto* values = g_new0(GEnumValue, option.values.size() + 1); // lives as long as the type
    for (size_t i = 0; i < option.values.size(); ++i) {
        const auto& entry = option.values[i];
        // The enumerator's own number, so that SetProperty can cast the property's value straight
        // back.
        values[i].value = static_cast<gint>(entry.value);
        values[i].value_name = entry.help.empty() ? entry.name.data() : entry.help.data();
        values[i].value_nick = entry.name.data();
    }
    return g_enum_register_static(type_name, values);
}

// Registers the type on the first call and returns the same one afterwards. Type names must be
// unique in the process, so g_once_init_enter lets one thread register while others wait for its
// result; the two functions below work alike.
GType SamplesType() {
    static GType type = 0;
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, EnumType("GstLumoraSamples", SampleMappingOption));
    }
    return type;
}

GType ProgrammeType() {
    static GType type = 0;
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, EnumType("GstLumoraProgramme", ProgrammeOption));
    }
    return type;
}

GType TrailType() {
    static GType type = 0;
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, EnumType("GstLumoraTrail", TrailOption));
    }
    return type;
}

// The property of an option: its name, its nick (the name, capitalised), its blurb (the
// option's help and what the element adds), its default, all from the option's table.
template <class Enum>
GParamSpec* EnumProperty(const EnumOption<Enum>& option, GType type, const char* more,
                         GParamFlags flags) {
    std::string nick(option.name);
    nick[0] = g_ascii_toupper(nick[0]);
    const std::string blurb = std::string(option.help) + more;
    // The flags carry G_PARAM_STATIC_STRINGS, so GObject keeps these pointers. The nick and blurb
    // are built in local strings and have to be interned to outlive this call; the name is a
    // literal already.
    return g_param_spec_enum(option.name.data(), g_intern_string(nick.c_str()),
                             g_intern_string(blurb.c_str()), type,
                             static_cast<gint>(option.fallback), flags);
}

} // namespace

// Declares gst_lumora_class_init, gst_lumora_init and gst_lumora_parent_class at file scope. The
// two init functions must therefore stay outside the unnamed namespace, or they would be different
// functions from the ones declared here.
G_DEFINE_TYPE(GstLumora, gst_lumora, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(lumora, "lumora", GST_RANK_NONE, GST_TYPE_LUMORA)

namespace {

// Work for going up is done before the parent class's handler and work for going down after it,
// because that handler activates the pads on READY to PAUSED and deactivates them on PAUSED to
// READY.
GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    auto* self = GST_LUMORA(element);
    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY:
        // LUMORA_ERROR stays silent while this is set, so clearing it lets a new attempt post its
        // error.
        self->stream->failed = false;
        if (!lumora::gst::LoadModule(self)) {
            return GST_STATE_CHANGE_FAILURE;
        }
        break;
    case GST_STATE_CHANGE_READY_TO_PAUSED:
        lumora::gst::StartStream(self);
        break;
    default:
        break;
    }
    const GstStateChangeReturn result =
        GST_ELEMENT_CLASS(gst_lumora_parent_class)->change_state(element, transition);
    switch (transition) {
    case GST_STATE_CHANGE_PAUSED_TO_READY:
        // The pads are inactive by now, so no buffer is still passing through Chain while the
        // stream is taken down.
        lumora::gst::StopStream(self);
        break;
    case GST_STATE_CHANGE_READY_TO_NULL:
        // The driver goes before the module, since the show it drives is the module's.
        self->stream->driver.reset();
        self->stream->module.reset();
        break;
    default:
        break;
    }
    return result;
}

// Handles the "toggle" signal by flipping the property's field alone; the module is not called
// from here. Two toggles before a frame take Cycling to Palette and back, leaving the field as it
// was.
void Toggle(GstLumora* self) {
    GST_OBJECT_LOCK(self);
    self->programme =
        self->programme == Programme::Cycling ? Programme::Palette : Programme::Cycling;
    GST_OBJECT_UNLOCK(self);
    // Notified after unlocking: a handler that reads the property enters GetProperty, which takes
    // the same non-recursive lock. The literal must match the name in ProgrammeOption.
    g_object_notify(G_OBJECT(self), "programme");
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    auto* self = GST_LUMORA(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PropModule:
        // The module is loaded on leaving NULL, so a later path would no longer name the one in
        // use.
        if (GST_STATE(self) != GST_STATE_NULL) {
            GST_OBJECT_UNLOCK(self);
            g_warning("lumora: module can be changed only in the NULL state");
            return;
        }
        g_free(self->module_path);
        self->module_path = g_value_dup_string(value);
        // A null string asks for the default, which keeps module_path non-null after init and
        // after every write.
        if (self->module_path == nullptr) {
            self->module_path = g_strdup(lumora::gst::DefaultModulePath().c_str());
        }
        break;
    case PropSamples:
        // GObject checks the number against the registered enum before calling this, so the cast
        // meets only values from the option's table.
        self->mapping = static_cast<SampleMapping>(g_value_get_enum(value));
        break;
    case PropProgramme:
        self->programme = static_cast<Programme>(g_value_get_enum(value));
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
        // Copies the string, so the caller's value survives a later write that frees module_path.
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
    // Stream holds the pool as a plain pointer and has no destructor to release it, so this must
    // come before the delete.
    lumora::gst::ReleasePool(*self->stream);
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
    // What the show draws may change at any frame, by hand or by a control source (a controller
    // sets them at each frame's running time).
    const auto live =
        static_cast<GParamFlags>(flags | GST_PARAM_MUTABLE_PLAYING | GST_PARAM_CONTROLLABLE);
    // A local string is enough: the string property's spec copies its default.
    const std::string module = lumora::gst::DefaultModulePath();
    g_object_class_install_property(
        object_class, PropModule,
        g_param_spec_string("module", "Module",
                            "Path of the Lumora module to load (each element loads a private "
                            "copy, so each drives its own show)",
                            module.c_str(),
                            static_cast<GParamFlags>(flags | GST_PARAM_MUTABLE_READY)));
    g_object_class_install_property(
        object_class, PropSamples,
        EnumProperty(SampleMappingOption, SamplesType(), " (as lumora --samples)", live));
    g_object_class_install_property(
        object_class, PropProgramme,
        EnumProperty(ProgrammeOption, ProgrammeType(),
                     "; setting the other one calls ToggleMode before the next frame", live));
    g_object_class_install_property(
        object_class, PropTrail,
        EnumProperty(TrailOption, TrailType(), " (as lumora --trail)", live));

    // G_SIGNAL_ACTION lets applications emit the signal themselves. With G_SIGNAL_RUN_LAST, Toggle
    // runs after handlers connected the ordinary way, so those still read the old programme;
    // notify::programme reports the new one.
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
    // Marks the enum types as part of the plug-in's interface, so that GStreamer's documentation
    // tools list them.
    gst_type_mark_as_plugin_api(SamplesType(), static_cast<GstPluginAPIFlags>(0));
    gst_type_mark_as_plugin_api(ProgrammeType(), static_cast<GstPluginAPIFlags>(0));
    gst_type_mark_as_plugin_api(TrailType(), static_cast<GstPluginAPIFlags>(0));
}

static void gst_lumora_init(GstLumora* self) {
    self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_chain_function(self->sinkpad, lumora::gst::Chain);
    gst_pad_set_event_function(self->sinkpad, lumora::gst::SinkEvent);
    gst_pad_set_query_function(self->sinkpad, lumora::gst::SinkQuery);
    // The element takes ownership of the pad here, so sinkpad and srcpad are borrowed pointers and
    // Finalize does not release them.
    gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
    self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(self->srcpad, lumora::gst::SrcEvent);
    gst_pad_set_query_function(self->srcpad, lumora::gst::SrcQuery);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    self->module_path = g_strdup(lumora::gst::DefaultModulePath().c_str());
    self->mapping = SampleMappingOption.fallback;
    self->programme = ProgrammeOption.fallback;
    self->trail = TrailOption.fallback;
    // GObject hands over zeroed memory and runs no C++ constructors, so the defaults in Qos apply
    // only through this assignment. Without it proportion would be 0 instead of 1.0, and
    // earliest_time would be time 0 instead of none.
    self->qos = lumora::gst::Qos{};
    // No duration is known until NegotiateVideo works it out from the frame rate.
    self->frame_duration = GST_CLOCK_TIME_NONE;
    // Allocated with new because its vectors and smart pointers need a real constructor; Finalize
    // holds the matching delete.
    self->stream = new lumora::gst::Stream;
}

namespace {

gboolean PluginInit(GstPlugin* plugin) {
    // The category must exist before anything logs to it, so it is set up ahead of the element's
    // registration.
    GST_DEBUG_CATEGORY_INIT(lumora_debug, "lumora", 0, "Lumora visualisation");
    return GST_ELEMENT_REGISTER(lumora, plugin);
}

} // namespace

// The name lumora becomes part of the exported descriptor symbol, which GStreamer derives from the
// library's file name on loading, so the two have to change together.
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, lumora,
                  "Lumora: the sound drawn by a Lumora module", PluginInit, LUMORA_VERSION,
                  "MIT/X11", LUMORA_GST_PACKAGE, LUMORA_GST_ORIGIN)
