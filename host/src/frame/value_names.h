// The choices of how frames are drawn, written once: the trail, the sample bytes and the
// programme, each value's word and what it does, and the value drawn where nobody chose one.
// lumora's options and help, the GStreamer element's enum nicks, blurbs and property defaults,
// and the shell completions all come from these tables.
#pragma once

#include "base/enum_names.h"
#include "frame/programme_timeline.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"

namespace lumora::host {

inline constexpr EnumName<Trail> TrailNames[] = {
    {Trail::Clear, "clear", "black before every frame"},
    {Trail::Keep, "keep", "traces pile up, blank frames hold the picture"},
    {Trail::Fade, "fade", "every pixel darkened to 3/4: short trails"},
};
inline constexpr EnumOption<Trail> TrailOption{
    "trail", "What happens to the picture before each frame", TrailNames, Trail::Clear};

inline constexpr EnumName<SampleMapping> SampleMappingNames[] = {
    {SampleMapping::Offset, "offset", "8-bit offset binary: silence is 128"},
    {SampleMapping::Signed, "signed", "two's complement read as unsigned: silence is 0"},
};
inline constexpr EnumOption<SampleMapping> SampleMappingOption{
    "samples", "How a sample becomes the module's sample byte", SampleMappingNames,
    SampleMapping::Offset};

// The programme a show starts in; ToggleMode switches to the other one.
inline constexpr EnumName<Programme> ProgrammeNames[] = {
    {Programme::Cycling, "cycling", "the cycling programme"},
    {Programme::Palette, "palette", "the palette programme"},
};
inline constexpr EnumOption<Programme> ProgrammeOption{"programme", "The running programme",
                                                       ProgrammeNames, Programme::Cycling};

} // namespace lumora::host
