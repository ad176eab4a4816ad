// The song's title and artist laid out by Pango and drawn by Cairo (fonts found through
// fontconfig), so that any text the installed fonts cover is shaped as it should be. Drawn once
// per render, onto a picture the size of the frame.
#pragma once

#include <string>

#include "compose/look.h"
#include "compose/picture_file.h"

namespace lumora::host {

struct CornerText {
    std::string title;  // may be empty
    std::string artist; // may be empty; drawn under the title, 3/4 its size
    std::string font;
    double size = 0; // the title's letters, a part of the height
    TextCorner corner = TextCorner::BottomLeft;
};

// Draws the text over picture (premultiplied), white with a soft shadow, a margin from the
// corner's edges. Nothing is drawn for empty text.
void DrawCornerText(const CornerText& text, Picture& picture);

} // namespace lumora::host
