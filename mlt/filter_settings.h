// The filter's properties: their names, what each does, their defaults and their words. The
// trail, sample bytes and programme take lumora's words (frame/value_names.h); the background
// and the picture's place are the filter's own. The metadata MLT shows (the YAML, the editors'
// descriptions) is written from these tables at build time (metadata_writer.cpp).
#pragma once

#include <string_view>

#include "base/enum_names.h"
#include "frame/value_names.h"

namespace lumora::mlt {

// The service's name in MLT, and the title an editor lists it under.
inline constexpr std::string_view FilterId = "lumora";
inline constexpr std::string_view FilterTitle = "Lumora";
inline constexpr std::string_view FilterHelp =
    "Draws the clip's sound as Lumora does: two traces of cross marks, frame for frame as lumora "
    "render draws the same sound";

enum class Background {
    Black,       // opaque black where nothing is drawn
    Transparent, // the marks over the clip's own picture, its pixels untouched elsewhere
};

inline constexpr host::EnumName<Background> BackgroundNames[] = {
    {Background::Black, "black", "opaque black where nothing is drawn"},
    {Background::Transparent, "transparent", "the marks over the clip's picture"},
};
inline constexpr host::EnumOption<Background> BackgroundOption{
    "background", "What undrawn pixels show", BackgroundNames, Background::Black};

// Where the picture lies in the frame, in the profile's pixels or as percentages of its size
// ("X Y W H", as MLT's own filters take a rect): the picture is drawn at the rect's size.
inline constexpr std::string_view RectName = "rect";
inline constexpr std::string_view RectHelp =
    "Where the picture lies in the frame and its size: X Y W H, in pixels or percent";
inline constexpr std::string_view RectDefault = "0 0 100% 100%";

} // namespace lumora::mlt
