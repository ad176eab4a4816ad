// liblumora_plugin.so: the VLC 3 visualisation "lumora" (vlc --audio-visual=lumora). VLC hands a
// visualisation the sound as an audio filter: every block passes on untouched, and a copy of its
// two traced channels goes to the drawing (visualizer.h), which draws into a video output the
// filter asks VLC for. A missing or broken Lumora module, or a video output VLC cannot give, is
// one line in VLC's log and no visualisation; the sound plays on.
#include <vlc_common.h>
#include <vlc_plugin.h>

#include <vlc_aout.h>
#include <vlc_filter.h>

#include <array>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/enum_names.h"
#include "base/message_line.h"
#include "base/traced_channels.h"
#include "frame/frame_buffer.h"
#include "frame/value_names.h"
#include "module_lookup.h"
#include "visualizer.h"
#include "vlc_settings.h"

namespace lumora::vlc {
namespace {

// An enumeration's option as VLC's configuration lists it: the words, and beside each what it
// does, from the same table the other front ends read.
template <class Enum, size_t N> struct Choices {
    // The word and label pointers borrow the option table's characters, so the table must outlive
    // this object and its texts must end in a zero byte, as VLC reads them as C strings. N has to
    // match the number of values in the option, because the loop reads exactly N of them.
    explicit Choices(const host::EnumOption<Enum>& option)
        : key(OptionKey(option.name)), text(std::string(option.help)),
          longtext(text + ": " + host::NamesText(option.values, true) + "."),
          fallback(std::string(host::NameOf(option.values, option.fallback))) {
        for (size_t i = 0; i < N; ++i) {
            words[i] = option.values[i].name.data();
            labels[i] = option.values[i].help.data();
        }
    }
    // Members are initialised in this order, and longtext is built from text, so text has to stay
    // ahead of it. The strings are owned here because the module descriptor passes on pointers
    // into them.
    std::string key;
    std::string text;
    std::string longtext;
    std::string fallback;
    // Parallel arrays: labels[i] describes words[i].
    std::array<const char*, N> words{};
    std::array<const char*, N> labels{};
};

// The array parameter serves only to deduce N, which the option itself does not carry in its type.
template <class Enum, size_t N>
Choices<Enum, N> MakeChoices(const host::EnumName<Enum> (&)[N],
                             const host::EnumOption<Enum>& option) {
    return Choices<Enum, N>(option);
}

// These objects are built while the library is being loaded, before VLC can call its entry
// function, so the descriptor at the end can take pointers from them.
const auto TrailChoices = MakeChoices(host::TrailNames, host::TrailOption);
const auto SampleChoices = MakeChoices(host::SampleMappingNames, host::SampleMappingOption);
const auto ProgrammeChoices = MakeChoices(host::ProgrammeNames, host::ProgrammeOption);
// The descriptor declares the options under these keys and Open reads them back under the same
// ones.
const std::string WidthKey = OptionKey(WidthWord);
const std::string HeightKey = OptionKey(HeightWord);
const std::string FpsKey = OptionKey(FpsWord);
const std::string ModuleKey = OptionKey(ModuleWord);

// A null string is looked up as an empty one, and a word the table does not hold gives the
// option's fallback, so an unknown setting does not make Open fail.
template <class Enum>
Enum Choice(vlc_object_t* object, const std::string& key, const host::EnumOption<Enum>& option) {
    char* word = var_InheritString(object, key.c_str());
    const Enum value = host::EnumFromName<Enum>(option.values, word != nullptr ? word : "")
                           .value_or(option.fallback);
    // var_InheritString returns a heap copy that the caller must free; the enumeration value no
    // longer needs it.
    free(word);
    return value;
}

// The positions of VLC's channels in the order its blocks interleave them.
std::vector<host::ChannelPosition> Positions(uint16_t physical) {
    // Entry n is the position of sample n within one interleaved frame: stereo gives FrontLeft,
    // FrontRight, and a lone centre channel gives a single Other.
    std::vector<host::ChannelPosition> positions;
    for (const uint32_t* bit = pi_vlc_chan_order_wg4; *bit != 0; ++bit) {
        // An absent channel takes no slot in the block, so it must not take an index here either.
        if ((physical & *bit) == 0) {
            continue;
        }
        // Channels outside the front pair still get an entry, or the indices of those after them
        // would shift.
        positions.push_back(*bit == AOUT_CHAN_LEFT    ? host::ChannelPosition::FrontLeft
                            : *bit == AOUT_CHAN_RIGHT ? host::ChannelPosition::FrontRight
                                                      : host::ChannelPosition::Other);
    }
    return positions;
}

// The state of one open filter, kept behind p_sys from the end of Open until Close deletes it.
struct Filter {
    vout_thread_t* vout = nullptr;
    std::unique_ptr<Visualizer> visualizer;
};

// Returns the very block it was given, so the sound reaches the next stage unchanged whether or
// not the drawing could take its copy.
block_t* DoWork(filter_t* filter, block_t* block) {
    auto* sys = reinterpret_cast<Filter*>(filter->p_sys);
    try {
        // Reading the buffer as floats relies on Open having set the input format to FL32. The
        // count is per channel, so the buffer holds i_nb_samples times the channel count floats.
        sys->visualizer->Feed(reinterpret_cast<const float*>(block->p_buffer), block->i_nb_samples,
                              block->i_pts);
    } catch (const std::bad_alloc&) {
        // No memory for the copy: the picture misses this block; the sound passes on all the same.
    }
    return block;
}

void Flush(filter_t* filter) {
    reinterpret_cast<Filter*>(filter->p_sys)->visualizer->Flush();
}

// DoWork holds no sound back, so there is no last block to hand over and the answer is null.
block_t* Drain(filter_t* filter) {
    reinterpret_cast<Filter*>(filter->p_sys)->visualizer->Drain();
    return nullptr;
}

// The settings and the module are checked before the video output is requested, so those failures
// have no output to give back. The callbacks and p_sys are set only once nothing can fail any
// more.
int Open(vlc_object_t* object) {
    auto* filter = reinterpret_cast<filter_t*>(object);
    Picture picture;
    picture.width = static_cast<int32_t>(var_InheritInteger(object, WidthKey.c_str()));
    picture.height = static_cast<int32_t>(var_InheritInteger(object, HeightKey.c_str()));
    picture.fps = {var_InheritInteger(object, FpsKey.c_str()), 1};
    // Checked before the casts to unsigned further down, where a negative rate would turn into a
    // huge one.
    if (!host::IsPictureSize(picture.width, picture.height) || picture.fps.num < 1 ||
        picture.fps.num > MaxFps) {
        msg_Err(object,
                "no picture of %dx%d at %lld fps: the size is %dx%d to %dx%d, the rate 1 "
                "to %d",
                picture.width, picture.height, static_cast<long long>(picture.fps.num),
                host::MinPictureWidth, host::MinPictureHeight, host::MaxPictureSide,
                host::MaxPictureSide, MaxFps);
        return VLC_EGENERIC;
    }
    host::ShowSettings show;
    show.trail = Choice(object, TrailChoices.key, host::TrailOption);
    show.mapping = Choice(object, SampleChoices.key, host::SampleMappingOption);
    show.programme = Choice(object, ProgrammeChoices.key, host::ProgrammeOption);

    char* named = var_InheritString(object, ModuleKey.c_str());
    // Null and empty both mean the default module. The path is a copy, so the string from VLC can
    // be freed straight after.
    const std::string path = named != nullptr && named[0] != '\0' ? named : DefaultModulePath();
    free(named);
    std::unique_ptr<host::PluginModule> module;
    try {
        // The loader reports failure by throwing; the exception becomes a log line here because it
        // must not unwind into VLC's C code.
        module = host::OpenPrivateModule(path);
    } catch (const std::exception& e) {
        msg_Err(object, "%s", host::MessageLine(e.what()).c_str());
        return VLC_EGENERIC;
    }
    // The show starts in the cycling programme, so a module without ToggleMode is refused only
    // when another programme is asked for.
    if (show.programme != host::Programme::Cycling && module->Descriptor().ToggleMode == nullptr) {
        msg_Err(object, "%s", host::MessageLine(module->MissingEntryPoint("ToggleMode")).c_str());
        return VLC_EGENERIC;
    }

    video_format_t format;
    video_format_Init(&format, VLC_CODEC_RGB32);
    format.i_width = format.i_visible_width = static_cast<unsigned>(picture.width);
    format.i_height = format.i_visible_height = static_cast<unsigned>(picture.height);
    // Square pixels, so the picture keeps the proportions of its width and height.
    format.i_sar_num = format.i_sar_den = 1;
    format.i_frame_rate = static_cast<unsigned>(picture.fps.num);
    format.i_frame_rate_base = static_cast<unsigned>(picture.fps.den);
    // 0x00RRGGBB in native order, as the module writes its pixels.
    format.i_rmask = 0x00FF0000;
    format.i_gmask = 0x0000FF00;
    format.i_bmask = 0x000000FF;
    // Derives the shifts from the three masks, so it has to follow them.
    video_format_FixRgb(&format);
    // Passing null as the old output asks for a new one; from here on every failure has to hand it
    // back.
    vout_thread_t* vout = aout_filter_RequestVout(filter, nullptr, &format);
    if (vout == nullptr) {
        msg_Err(object, "no video output for a picture of %dx%d", picture.width, picture.height);
        return VLC_EGENERIC;
    }

    // Asks VLC to deliver 32-bit floats. aout_FormatPrepare then recomputes the frame size, which
    // depends on the sample format, and the output copies the finished input format because blocks
    // pass through unconverted.
    filter->fmt_in.audio.i_format = VLC_CODEC_FL32;
    aout_FormatPrepare(&filter->fmt_in.audio);
    filter->fmt_out.audio = filter->fmt_in.audio;
    const std::vector<host::ChannelPosition> positions =
        Positions(filter->fmt_in.audio.i_physical_channels);
    // The two traces are indices into the interleaved frame, so positions must be in the blocks'
    // own channel order.
    const host::TracedChannels traced = host::ChooseTracedChannels(positions);
    const int channels = static_cast<int>(aout_FormatNbChannels(&filter->fmt_in.audio));

    auto sys = std::make_unique<Filter>();
    sys->vout = vout;
    try {
        // The module moves into the visualizer and must not be used after this call.
        sys->visualizer = std::make_unique<Visualizer>(
            object, vout, std::move(module), show, picture,
            static_cast<int>(filter->fmt_in.audio.i_rate), channels, traced.upper, traced.lower);
    } catch (const std::exception& e) {
        // No memory for the picture, or no thread to draw it: nothing may escape into VLC.
        msg_Err(object, "no drawing of %dx%d: %s", picture.width, picture.height,
                host::MessageLine(e.what()).c_str());
        // VLC does not call Close after a failed Open, so the output is returned here.
        aout_filter_RequestVout(filter, vout, nullptr);
        return VLC_EGENERIC;
    }
    msg_Dbg(object, "%dx%d at %lld fps from %s, %d channels at %u Hz, traces from %d and %d",
            picture.width, picture.height, static_cast<long long>(picture.fps.num), path.c_str(),
            channels, filter->fmt_in.audio.i_rate, traced.upper, traced.lower);
    // Ownership passes to p_sys; Close takes it back and deletes it.
    filter->p_sys = reinterpret_cast<filter_sys_t*>(sys.release());
    filter->pf_audio_filter = DoWork;
    filter->pf_flush = Flush;
    filter->pf_audio_drain = Drain;
    return VLC_SUCCESS;
}

// The visualizer goes first because it draws into the output; returning the output before that
// would leave it drawing into something already given up.
void Close(vlc_object_t* object) {
    auto* filter = reinterpret_cast<filter_t*>(object);
    auto* sys = reinterpret_cast<Filter*>(filter->p_sys);
    sys->visualizer.reset();
    aout_filter_RequestVout(filter, sys->vout, nullptr);
    delete sys;
}

} // namespace
} // namespace lumora::vlc

using lumora::vlc::FpsKey;
using lumora::vlc::HeightKey;
using lumora::vlc::ModuleKey;
using lumora::vlc::ProgrammeChoices;
using lumora::vlc::SampleChoices;
using lumora::vlc::TrailChoices;
using lumora::vlc::WidthKey;

// Declares one word option with its list of permitted values; the final true marks it as an
// advanced setting.
#define LUMORA_CHOICES(choices)                                                                    \
    add_string(choices.key.c_str(), choices.fallback.c_str(), choices.text.c_str(),                \
               choices.longtext.c_str(), true)                                                     \
        vlc_config_set(VLC_CONFIG_LIST, choices.words.size(), choices.words.data(),                \
                       choices.labels.data());

// A score of 0 keeps VLC from picking this visualisation by itself: it has to be asked for by
// name, which the shortcut provides.
vlc_module_begin() set_shortname(lumora::vlc::ShortName)
    set_description("Lumora: two oscilloscope traces of cross marks") set_category(CAT_AUDIO)
        set_subcategory(SUBCAT_AUDIO_VISUAL) set_capability("visualization", 0)
            add_integer_with_range(WidthKey.c_str(), lumora::vlc::DefaultWidth,
                                   lumora::host::MinPictureWidth, lumora::host::MaxPictureSide,
                                   "Width", "Width of the picture in pixels", true)
                add_integer_with_range(HeightKey.c_str(), lumora::vlc::DefaultHeight,
                                       lumora::host::MinPictureHeight, lumora::host::MaxPictureSide,
                                       "Height", "Height of the picture in pixels", true)
                    add_integer_with_range(FpsKey.c_str(), lumora::vlc::DefaultFps.num, 1,
                                           lumora::vlc::MaxFps, "Frame rate",
                                           "Pictures drawn per second of sound", true)
                        LUMORA_CHOICES(TrailChoices) LUMORA_CHOICES(SampleChoices)
                            LUMORA_CHOICES(ProgrammeChoices) add_loadfile(
                                ModuleKey.c_str(), "", "Lumora module",
                                "The Lumora module to draw with (empty: the installed one)", true)
                                set_callbacks(lumora::vlc::Open, lumora::vlc::Close)
                                    add_shortcut(lumora::vlc::ModuleName) vlc_module_end()
