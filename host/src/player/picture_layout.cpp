#include "player/picture_layout.h"

#include <algorithm>

namespace lumora::host {

PictureLayout LayOut(PixelSize output, std::optional<PixelSize> fixed) {
    PictureLayout layout;
    layout.output = {std::max(output.width, 1), std::max(output.height, 1)};
    if (!fixed) {
        // A window shrunk below the plug-in's least height still gets a picture, cut to fit.
        layout.picture = {layout.output.width, std::max(layout.output.height, MinPictureHeight)};
        return layout;
    }
    layout.picture = *fixed;
    layout.scale = std::max(
        1, std::min(layout.output.width / fixed->width, layout.output.height / fixed->height));
    layout.x = (layout.output.width - fixed->width * layout.scale) / 2;
    layout.y = (layout.output.height - fixed->height * layout.scale) / 2;
    return layout;
}

} // namespace lumora::host
