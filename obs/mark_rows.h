// The rows of a picture that the module's marks can reach. Every mark sits within 256 rows of the
// middle row (a sample byte moves it at most 255 rows, its arms one more), so a taller picture
// has rows above and below that no frame ever draws: they stay empty, and only the rows between
// are prepared before a frame, drawn into and uploaded.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lumora::obs {

struct RowSpan {
    int32_t first = 0;
    int32_t count = 0;
};

// The rows of a picture height rows tall that any frame may write.
inline constexpr RowSpan MarkRows(int32_t height) {
    const int32_t middle = height / 2;
    const int32_t first = std::max(0, middle - 256);
    const int32_t last = std::min(height - 1, middle + 256);
    return {first, last - first + 1};
}

} // namespace lumora::obs
