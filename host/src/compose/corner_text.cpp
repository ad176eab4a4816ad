/*
 * Draws up to two lines of text, title above artist, into a corner of a picture, in place. Cairo
 * is set up directly over the picture's pixels, and Pango lays out and measures each line before
 * any is drawn, because a block in a bottom corner can be placed only once its total height is
 * known. Each line is then drawn twice, shadow first and white letters over it. Sizes and margins
 * follow the picture's height, so the look holds at any resolution.
 */
#include "compose/corner_text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/host_error.h"

namespace lumora::host {

namespace {

// The margin from the picture's edges, as a part of its height.
constexpr double Margin = 0.04;
// The artist's letters against the title's.
constexpr double ArtistSize = 0.75;
// How far the shadow falls, as a part of the letters' size, and how dark it is.
constexpr double ShadowOffset = 0.06;
constexpr double ShadowAlpha = 0.6;

struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
// g_object_unref takes any GObject, so this one deleter serves the layout, the font map and the
// context.
struct ObjectFree {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontFree {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

using Layout = std::unique_ptr<PangoLayout, ObjectFree>;

Layout MakeLayout(PangoContext* context, const std::string& text, const std::string& font,
                  double pixels, int width) {
    Layout layout(pango_layout_new(context));
    const std::unique_ptr<PangoFontDescription, FontFree> description(
        pango_font_description_from_string(font.c_str()));
    // Replaces any size written in the font string. Pango counts in units of 1/PANGO_SCALE pixel.
    // The layout copies the description, which can then be freed on return.
    pango_font_description_set_absolute_size(description.get(), pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    // A line break in the text does not start a second paragraph. With the width and ellipsis
    // below, text that is too long stays on one line and ends in an ellipsis.
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    return layout;
}

} // namespace

void DrawCornerText(const CornerText& text, Picture& picture) {
    if (text.title.empty() && text.artist.empty()) {
        return;
    }
    const double height = picture.height;
    // At 1920x1080 the margin is 43 (from 43.2), which leaves 1834 pixels for text. The lower
    // limits of 1 keep tiny pictures from giving a zero or negative width or size.
    const int margin = static_cast<int>(std::lround(Margin * height));
    const int width = std::max(1, picture.width - 2 * margin);
    const double title_pixels = std::max(1.0, text.size * height);

    // Cairo draws on the picture's own words: premultiplied ARGB32 in native order.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.width);
    // The picture's rows are packed, so Cairo must agree on four bytes per pixel with no padding.
    if (stride != picture.width * 4) {
        throw HostError("cannot draw text on a picture " + std::to_string(picture.width) +
                        " pixels wide");
    }
    // The surface borrows the pixels, so the vector must not be resized while it exists.
    const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_ARGB32, picture.width,
        picture.height, stride));
    const std::unique_ptr<cairo_t, CairoFree> cairo(cairo_create(surface.get()));
    // A context made on a failed surface carries the surface's error, so this one check covers
    // both.
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) {
        throw HostError("cannot draw text: " +
                        std::string(cairo_status_to_string(cairo_status(cairo.get()))));
    }

    // A font map of this render's own, released with it (the default one lives as long as the
    // thread that made it).
    const std::unique_ptr<PangoFontMap, ObjectFree> fonts(pango_cairo_font_map_new());
    const std::unique_ptr<PangoContext, ObjectFree> context(
        pango_font_map_create_context(fonts.get()));
    // Matches the context to the Cairo target before any layout is measured with it.
    pango_cairo_update_context(cairo.get(), context.get());

    struct Line {
        Layout layout;
        double pixels;
        PangoRectangle ink;
        PangoRectangle logical;
    };
    std::vector<Line> lines;
    for (const auto& [words, pixels] : {std::pair{&text.title, title_pixels},
                                        std::pair{&text.artist, title_pixels * ArtistSize}}) {
        // An empty text takes no height, so the other line sits right at the margin.
        if (words->empty()) {
            continue;
        }
        Line line{MakeLayout(context.get(), *words, text.font, pixels, width), pixels, {}, {}};
        pango_layout_get_pixel_extents(line.layout.get(), &line.ink, &line.logical);
        lines.push_back(std::move(line));
    }
    int block = 0;
    for (const Line& line : lines) {
        block += line.logical.height;
    }
    const bool top = text.corner == TextCorner::TopLeft || text.corner == TextCorner::TopRight;
    const bool right =
        text.corner == TextCorner::TopRight || text.corner == TextCorner::BottomRight;
    // For a bottom corner, 1080 high with margin 43 and a block of 90 starts at 947.
    double y = top ? margin : picture.height - margin - block;
    for (const Line& line : lines) {
        // Subtracting logical.x cancels any offset of the text inside its layout, so its edge
        // meets the margin. On the right, 1920 - 43 - 0 - 400 puts a 400 pixel line at 1477.
        const double x = right ? picture.width - margin - line.logical.x - line.logical.width
                               : margin - line.logical.x;
        // Whole pixels, at least one: letters of 43.2 pixels give 2.59, so 3.
        const double shadow = std::max(1.0, std::round(line.pixels * ShadowOffset));
        cairo_set_source_rgba(cairo.get(), 0, 0, 0, ShadowAlpha);
        cairo_move_to(cairo.get(), x + shadow, y + shadow);
        pango_cairo_show_layout(cairo.get(), line.layout.get());
        cairo_set_source_rgba(cairo.get(), 1, 1, 1, 1);
        cairo_move_to(cairo.get(), x, y);
        pango_cairo_show_layout(cairo.get(), line.layout.get());
        y += line.logical.height;
    }
    // Finishes any pending drawing before the pixels are read directly.
    cairo_surface_flush(surface.get());
}

} // namespace lumora::host
