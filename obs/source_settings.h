// The Lumora source's settings: their keys (what OBS saves in a scene collection and what a
// program that drives libobs sets), the defaults, and the background's words. The trail, sample
// bytes and programme take the words lumora uses, from frame/value_names.h. What a user reads
// (the property names, each value's label) is in data/locale/en-US.ini, under the keys below.
#pragma once

#include <cstdint>

#include "base/enum_names.h"

namespace lumora::obs {

// The source's id in OBS (what obs_source_create takes).
inline constexpr const char* SourceId = "lumora";

// Settings keys; each is also the key of its property's name in the locale file.
inline constexpr const char* AudioSourceKey = "audio_source"; // a source's name; "" for none
inline constexpr const char* WidthKey = "width";
inline constexpr const char* HeightKey = "height";
inline constexpr const char* TrailKey = "trail";           // frame/value_names.h TrailNames
inline constexpr const char* SamplesKey = "samples";       // SampleMappingNames
inline constexpr const char* ProgrammeKey = "programme";   // ProgrammeNames
inline constexpr const char* BackgroundKey = "background"; // BackgroundNames below
// The button that switches the programme, and the hotkey's name.
inline constexpr const char* ToggleKey = "toggle_programme";
inline constexpr const char* ToggleHotkeyName = "lumora.toggle_programme";

// Texts that belong to no setting: the source's name, the sound list's entry for none.
inline constexpr const char* NameText = "Lumora";
inline constexpr const char* NoSoundText = "audio_source.none";

// A new source's size: 720p, a streaming scene's usual canvas, which scene items scale freely.
inline constexpr int32_t DefaultWidth = 1280;
inline constexpr int32_t DefaultHeight = 720;

enum class Background {
    Black,       // opaque black where nothing is drawn
    Transparent, // undrawn pixels clear: the marks sit over the rest of the scene
};

inline constexpr host::EnumName<Background> BackgroundNames[] = {
    {Background::Black, "black", "opaque black where nothing is drawn"},
    {Background::Transparent, "transparent", "the marks over the rest of the scene"},
};
inline constexpr host::EnumOption<Background> BackgroundOption{
    BackgroundKey, "What undrawn pixels show", BackgroundNames, Background::Black};

} // namespace lumora::obs
