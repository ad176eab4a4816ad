#include "fixed_colour_scope.h"

#include "column_walk.h"

namespace lumora {

namespace {

// The 80 comes off the whole number before it is converted.
Cross CrossOfWholeValues(int32_t red, int32_t green, int32_t blue) {
    const auto less80 = [](int32_t value) { return static_cast<double>(int64_t{value} - 80); };
    return {PackColour(red, green, blue), PackColour(less80(red), less80(green), less80(blue))};
}

} // namespace

void DrawFixedColourScope(const Frame& frame, const FixedColours& colours) {
    // The colours depend on the arguments alone: the same in every column.
    const ColumnColours marks{
        CrossOfWholeValues(colours.UpperRed, colours.UpperGreen, colours.UpperBlue),
        CrossOfWholeValues(colours.LowerRed, colours.LowerGreen, colours.LowerBlue)};
    WalkColumns(frame, [&marks](int64_t) { return marks; });
}

} // namespace lumora
