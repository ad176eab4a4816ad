// The Lumora source. Each source loads a private copy of the Lumora module, so two sources are
// two shows. Every call into the module, and everything the source keeps for drawing, belongs to
// OBS's graphics thread: OBS defers a video source's updates to that thread, and the hotkey and
// the button only change the settings. The sound arrives through the sample ring (sample_ring.h),
// which the audio thread writes without a lock.
//
// A frame is drawn once per video frame, at its first render (a source shown in several views is
// rendered several times a frame), into a buffer on the CPU. Only the rows the marks can reach
// (mark_rows.h) are ever prepared, drawn and uploaded, in tiles (band_tiles.h): a tile is a
// dynamic texture, uploaded when the frame changed it and drawn while it can hold marks, over
// black or nothing.
#include "lumora_source.h"

#include <graphics/vec4.h>
#include <util/profiler.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "audio_binding.h"
#include "band_tiles.h"
#include "base/message_line.h"
#include "frame/frame_buffer.h"
#include "frame/frame_driver.h"
#include "frame/trail.h"
#include "frame/value_names.h"
#include "mark_rows.h"
#include "module_lookup.h"
#include "sample_ring.h"
#include "source_settings.h"

namespace lumora::obs {

namespace {

using host::Programme;
using host::SampleMapping;
using host::Trail;

// OBS's profiler names of the source's work per frame (its summary at exit, and profiler
// snapshots, show their times): the drawing on the CPU, and the upload of the drawn rows.
constexpr const char* DrawProfile = "lumora: draw";
constexpr const char* UploadProfile = "lumora: upload";

template <class Enum>
Enum ValueOf(obs_data_t* settings, const host::EnumOption<Enum>& option, const char* key) {
    return host::EnumFromName<Enum>(option.values, obs_data_get_string(settings, key))
        .value_or(option.fallback);
}

int32_t SideOf(obs_data_t* settings, const char* key, int32_t least) {
    const long long side = obs_data_get_int(settings, key);
    return static_cast<int32_t>(std::clamp<long long>(side, least, host::MaxPictureSide));
}

// What the settings ask for; the drawing catches up at its next frame.
struct Wanted {
    int32_t width = DefaultWidth;
    int32_t height = DefaultHeight;
    Trail trail = host::TrailOption.fallback;
    SampleMapping mapping = host::SampleMappingOption.fallback;
    Programme programme = host::ProgrammeOption.fallback;
    Background background = BackgroundOption.fallback;
};

class Source {
  public:
    Source(obs_data_t* settings, obs_source_t* source);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    void Update(obs_data_t* settings);
    void Render();
    uint32_t Width() const { return width_.load(std::memory_order_relaxed); }
    uint32_t Height() const { return height_.load(std::memory_order_relaxed); }
    obs_source_t* Handle() const { return source_; }

    // The hotkey's and the button's: the programme setting switched to the other programme.
    static void RequestToggle(obs_source_t* source);

  private:
    // Brings the show and the buffer where the settings ask, then draws the frame at time_ns.
    void DrawFrame(uint64_t time_ns);
    void Reshape();
    // In the graphics context.
    void DestroyTextures();
    void Upload();

    obs_source_t* source_;
    SampleRing ring_;
    std::unique_ptr<AudioBinding> binding_;
    obs_hotkey_id hotkey_ = OBS_INVALID_HOTKEY_ID;

    // What the settings ask for, under its mutex (Update may run on another thread than a
    // render, as when something renders the source in its own graphics context); each frame
    // takes a copy.
    std::mutex settings_mutex_;
    Wanted settings_;

    // The drawing's: the graphics thread's, or whichever holds the graphics context.
    Wanted wanted_;
    std::unique_ptr<host::PluginModule> module_;
    // The show (which keeps OBS's graphics thread in its own floating-point mode).
    std::unique_ptr<host::FrameDriver> driver_;
    bool toggle_warned_ = false;
    Wanted drawn_shape_{0, 0};
    bool shaped_ = false;   // buffer_ and tiles_ are made for drawn_shape_
    LumoraPixel empty_ = 0; // what buffer_ holds where nothing is drawn
    std::vector<LumoraPixel> buffer_;
    std::vector<float> upper_ = std::vector<float>(host::RecordSamples);
    std::vector<float> lower_ = std::vector<float>(host::RecordSamples);
    gs_effect_t* effect_ = nullptr;
    // The band's tiles, each a texture, uploaded when a frame changed it (null: no picture
    // columns).
    BandTiles tiles_;
    host::Trail tiles_trail_ = host::TrailOption.fallback;
    std::vector<gs_texture_t*> textures_;
    bool drawn_ = false;
    uint64_t drawn_time_ = 0;

    // What OBS asks from any thread: 0 by 0 when there is no module to draw with.
    std::atomic<uint32_t> width_{0};
    std::atomic<uint32_t> height_{0};
};

void ToggleHotkey(void* data, obs_hotkey_id /*id*/, obs_hotkey_t* /*hotkey*/, bool pressed) {
    if (pressed) {
        Source::RequestToggle(static_cast<obs_source_t*>(data));
    }
}

Source::Source(obs_data_t* settings, obs_source_t* source) : source_(source) {
    const std::string path = DefaultModulePath();
    try {
        module_ = host::OpenPrivateModule(path);
    } catch (const std::exception& e) {
        blog(LOG_WARNING, "[lumora-obs] %s", host::MessageLine(e.what()).c_str());
    }
    if (module_) {
        char* effect_path = obs_module_file("lumora.effect");
        if (effect_path != nullptr) {
            obs_enter_graphics();
            effect_ = gs_effect_create_from_file(effect_path, nullptr);
            obs_leave_graphics();
        }
        if (effect_ == nullptr) {
            blog(LOG_WARNING, "[lumora-obs] cannot load %s: the source draws nothing",
                 effect_path != nullptr ? effect_path : "lumora.effect (not in the module's data)");
            module_.reset();
        }
        bfree(effect_path);
    }
    binding_ = std::make_unique<AudioBinding>(source_, ring_);
    hotkey_ = obs_hotkey_register_source(source_, ToggleHotkeyName, obs_module_text(ToggleKey),
                                         ToggleHotkey, source_);
    Update(settings);
}

Source::~Source() {
    if (hotkey_ != OBS_INVALID_HOTKEY_ID) {
        obs_hotkey_unregister(hotkey_);
    }
    binding_.reset();
    obs_enter_graphics();
    DestroyTextures();
    if (effect_ != nullptr) {
        gs_effect_destroy(effect_);
    }
    obs_leave_graphics();
    driver_.reset();
    module_.reset();
}

void Source::Update(obs_data_t* settings) {
    Wanted wanted;
    wanted.width = SideOf(settings, WidthKey, host::MinPictureWidth);
    wanted.height = SideOf(settings, HeightKey, host::MinPictureHeight);
    wanted.trail = ValueOf(settings, host::TrailOption, TrailKey);
    wanted.mapping = ValueOf(settings, host::SampleMappingOption, SamplesKey);
    wanted.programme = ValueOf(settings, host::ProgrammeOption, ProgrammeKey);
    wanted.background = ValueOf(settings, BackgroundOption, BackgroundKey);
    {
        const std::lock_guard lock(settings_mutex_);
        settings_ = wanted;
    }
    if (module_) {
        width_.store(static_cast<uint32_t>(wanted.width), std::memory_order_relaxed);
        height_.store(static_cast<uint32_t>(wanted.height), std::memory_order_relaxed);
    }
    binding_->Choose(obs_data_get_string(settings, AudioSourceKey));
}

void Source::RequestToggle(obs_source_t* source) {
    obs_data_t* settings = obs_source_get_settings(source);
    const Programme running = ValueOf(settings, host::ProgrammeOption, ProgrammeKey);
    obs_data_release(settings);
    const Programme next = running == Programme::Cycling ? Programme::Palette : Programme::Cycling;
    obs_data_t* change = obs_data_create();
    obs_data_set_string(change, ProgrammeKey,
                        host::NameOf<Programme>(host::ProgrammeNames, next).data());
    obs_source_update(source, change);
    obs_data_release(change);
}

void Source::DestroyTextures() {
    for (gs_texture_t* texture : textures_) {
        if (texture != nullptr) {
            gs_texture_destroy(texture);
        }
    }
    textures_.clear();
}

void Source::Reshape() {
    const bool resized =
        wanted_.width != drawn_shape_.width || wanted_.height != drawn_shape_.height;
    if (!resized && wanted_.background == drawn_shape_.background && shaped_) {
        if (wanted_.trail != tiles_trail_) {
            tiles_.Retrail();
            tiles_trail_ = wanted_.trail;
        }
        return;
    }
    empty_ = wanted_.background == Background::Transparent ? host::EmptyPixel : 0;
    const size_t pixels =
        static_cast<size_t>(host::BufferPitch(wanted_.width)) * static_cast<size_t>(wanted_.height);
    buffer_.assign(pixels, empty_);
    shaped_ = true;
    tiles_.Reset(wanted_.width, wanted_.height);
    tiles_trail_ = wanted_.trail;
    if (resized) {
        DestroyTextures();
    }
    drawn_shape_ = wanted_;
}

void Source::Upload() {
    const int32_t pitch = host::BufferPitch(drawn_shape_.width);
    if (textures_.empty()) {
        textures_.assign(static_cast<size_t>(tiles_.Count()), nullptr);
        for (int32_t i = 0; i < tiles_.Count(); ++i) {
            const BandTiles::Area& area = tiles_.At(i);
            if (area.picture_columns > 0) {
                textures_[static_cast<size_t>(i)] = gs_texture_create(
                    static_cast<uint32_t>(area.picture_columns),
                    static_cast<uint32_t>(area.rows.count), GS_BGRA, 1, nullptr, GS_DYNAMIC);
            }
        }
    }
    for (int32_t i = 0; i < tiles_.Count(); ++i) {
        gs_texture_t* texture = textures_[static_cast<size_t>(i)];
        if (texture != nullptr && tiles_.Uploads(i)) {
            // The tile's rows from its first column: libobs copies the texture's width of each.
            const BandTiles::Area& area = tiles_.At(i);
            const LumoraPixel* first =
                buffer_.data() + static_cast<size_t>(area.rows.first) * pitch + area.first_column;
            gs_texture_set_image(texture, reinterpret_cast<const uint8_t*>(first),
                                 static_cast<uint32_t>(pitch) * sizeof(LumoraPixel), false);
            tiles_.Uploaded(i);
        }
    }
}

void Source::DrawFrame(uint64_t time_ns) {
    {
        const std::lock_guard lock(settings_mutex_);
        wanted_ = settings_;
    }
    if (!driver_) {
        driver_ = std::make_unique<host::FrameDriver>(module_->Descriptor(), wanted_.mapping);
    }
    // The trail is the tiles' (Reshape): only the rows the marks can reach are prepared.
    if (!driver_->Follow({wanted_.mapping, wanted_.programme, wanted_.trail}, nullptr) &&
        !toggle_warned_) {
        toggle_warned_ = true;
        blog(LOG_WARNING,
             "[lumora-obs] module %s exports no ToggleMode: it cannot switch "
             "programme",
             host::MessageLine(module_->Path().string()).c_str());
    }
    Reshape();
    profile_start(DrawProfile);
    // A window the audio thread kept overwriting: the frame draws the one before again.
    ring_.Window(time_ns, upper_, lower_);
    const int32_t width = drawn_shape_.width;
    const int32_t height = drawn_shape_.height;
    const int32_t pitch = host::BufferPitch(width);
    for (int32_t i = 0; i < tiles_.Count(); ++i) {
        if (tiles_.Prepares(i, tiles_trail_)) {
            const BandTiles::Area& area = tiles_.At(i);
            for (int32_t y = area.rows.first; y < area.rows.first + area.rows.count; ++y) {
                host::ApplyTrail(
                    tiles_trail_,
                    std::span(buffer_.data() + static_cast<size_t>(y) * pitch + area.first_column,
                              static_cast<size_t>(area.columns)),
                    empty_);
            }
        }
    }
    driver_->Draw(upper_, lower_, buffer_.data(), width, height, pitch);
    tiles_.Drawn(driver_->Record(), tiles_trail_);
    profile_end(DrawProfile);
    profile_start(UploadProfile);
    Upload();
    profile_end(UploadProfile);
}

void Source::Render() {
    if (!module_) {
        return;
    }
    const uint64_t now = obs_get_video_frame_time();
    if (!drawn_ || now != drawn_time_) {
        DrawFrame(now);
        drawn_ = true;
        drawn_time_ = now;
    }
    if (textures_.empty()) {
        return;
    }
    const int32_t width = drawn_shape_.width;
    const int32_t height = drawn_shape_.height;
    const bool clear = drawn_shape_.background == Background::Transparent;
    gs_blend_state_push();
    // The module's colours darken as its marks clear: premultiplied colour.
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    if (!clear) {
        gs_effect_t* solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        vec4 black{};
        vec4_set(&black, 0.0F, 0.0F, 0.0F, 1.0F);
        gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &black);
        while (gs_effect_loop(solid, "Solid")) {
            gs_draw_sprite(nullptr, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        }
    }
    gs_eparam_t* image = gs_effect_get_param_by_name(effect_, "image");
    gs_technique_t* technique = gs_effect_get_technique(effect_, clear ? "Clear" : "Opaque");
    const size_t passes = gs_technique_begin(technique);
    for (size_t pass = 0; pass < passes; ++pass) {
        gs_technique_begin_pass(technique, pass);
        for (int32_t i = 0; i < tiles_.Count(); ++i) {
            gs_texture_t* texture = textures_[static_cast<size_t>(i)];
            if (texture == nullptr || !tiles_.Shows(i)) {
                continue; // empty: the background alone
            }
            const BandTiles::Area& area = tiles_.At(i);
            gs_effect_set_texture(image, texture);
            gs_matrix_push();
            gs_matrix_translate3f(static_cast<float>(area.first_column),
                                  static_cast<float>(area.rows.first), 0.0F);
            gs_draw_sprite(texture, 0, static_cast<uint32_t>(area.picture_columns),
                           static_cast<uint32_t>(area.rows.count));
            gs_matrix_pop();
        }
        gs_technique_end_pass(technique);
    }
    gs_technique_end(technique);
    gs_blend_state_pop();
}

// The list of sources that carry sound, by name.
bool AddSoundSource(void* data, obs_source_t* source) {
    if ((obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0) {
        const char* name = obs_source_get_name(source);
        obs_property_list_add_string(static_cast<obs_property_t*>(data), name, name);
    }
    return true;
}

template <class Enum>
void AddChoice(obs_properties_t* props, const char* key, const host::EnumOption<Enum>& option) {
    obs_property_t* list = obs_properties_add_list(props, key, obs_module_text(key),
                                                   OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    for (const host::EnumName<Enum>& entry : option.values) {
        if (!host::IsFirstName(option.values, entry)) {
            continue;
        }
        const std::string label = std::string(key) + "." + std::string(entry.name);
        obs_property_list_add_string(list, obs_module_text(label.c_str()), entry.name.data());
    }
}

bool ToggleClicked(obs_properties_t* /*props*/, obs_property_t* /*property*/, void* data) {
    Source::RequestToggle(static_cast<obs_source_t*>(data));
    return true;
}

} // namespace

obs_source_info SourceInfo() {
    obs_source_info info{};
    info.id = SourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    // The source draws its own texture with its own effect (the module's pixel layout).
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.get_name = [](void*) { return obs_module_text(NameText); };
    info.create = [](obs_data_t* settings, obs_source_t* source) -> void* {
        return new Source(settings, source);
    };
    info.destroy = [](void* data) { delete static_cast<Source*>(data); };
    info.get_width = [](void* data) { return static_cast<Source*>(data)->Width(); };
    info.get_height = [](void* data) { return static_cast<Source*>(data)->Height(); };
    info.update = [](void* data, obs_data_t* settings) {
        static_cast<Source*>(data)->Update(settings);
    };
    info.video_render = [](void* data, gs_effect_t*) { static_cast<Source*>(data)->Render(); };
    info.get_defaults = [](obs_data_t* settings) {
        obs_data_set_default_string(settings, AudioSourceKey, "");
        obs_data_set_default_int(settings, WidthKey, DefaultWidth);
        obs_data_set_default_int(settings, HeightKey, DefaultHeight);
        obs_data_set_default_string(
            settings, TrailKey,
            host::NameOf<Trail>(host::TrailNames, host::TrailOption.fallback).data());
        obs_data_set_default_string(settings, SamplesKey,
                                    host::NameOf<SampleMapping>(host::SampleMappingNames,
                                                                host::SampleMappingOption.fallback)
                                        .data());
        obs_data_set_default_string(
            settings, ProgrammeKey,
            host::NameOf<Programme>(host::ProgrammeNames, host::ProgrammeOption.fallback).data());
        obs_data_set_default_string(
            settings, BackgroundKey,
            host::NameOf<Background>(BackgroundNames, BackgroundOption.fallback).data());
    };
    info.get_properties = [](void* data) {
        obs_properties_t* props = obs_properties_create();
        obs_property_t* sound =
            obs_properties_add_list(props, AudioSourceKey, obs_module_text(AudioSourceKey),
                                    OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
        obs_property_list_add_string(sound, obs_module_text(NoSoundText), "");
        obs_enum_sources(AddSoundSource, sound);
        obs_properties_add_int(props, WidthKey, obs_module_text(WidthKey), host::MinPictureWidth,
                               host::MaxPictureSide, 1);
        obs_properties_add_int(props, HeightKey, obs_module_text(HeightKey), host::MinPictureHeight,
                               host::MaxPictureSide, 1);
        AddChoice(props, TrailKey, host::TrailOption);
        AddChoice(props, SamplesKey, host::SampleMappingOption);
        AddChoice(props, ProgrammeKey, host::ProgrammeOption);
        AddChoice(props, BackgroundKey, BackgroundOption);
        // The button acts on the source itself (data is null when listed without one).
        if (data != nullptr) {
            obs_properties_add_button2(props, ToggleKey, obs_module_text(ToggleKey), ToggleClicked,
                                       static_cast<Source*>(data)->Handle());
        }
        return props;
    };
    return info;
}

} // namespace lumora::obs
