#include "lent_memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>

namespace lumora::fuzz {

namespace {

// AddressSanitizer's unit: 8 bytes, each granule lent only in a leading part.
constexpr uintptr_t Granule = 8;

void Unpoison(const void* start, int64_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(start, static_cast<size_t>(bytes));
}

// Poisons every granule that the bytes touch: a granule cannot be lent only in its second half,
// so lending a range that starts inside one lends the whole granule, and taking it back must not
// leave that part lent.
void Poison(const void* start, int64_t bytes) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(Granule - 1);
    const uintptr_t end =
        (reinterpret_cast<uintptr_t>(start) + static_cast<uintptr_t>(bytes) + Granule - 1) &
        ~(Granule - 1);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<const void*>(first), end - first);
}

// The record sits 4 bytes into an 8-byte granule, so that its sample arrays (offsets 4 and 516)
// and the ends of their read parts (offsets 260 and 772) all start granules: every edge of what
// may be read is exact.
constexpr size_t RecordOffset = 4;
constexpr size_t RecordSlot = 1040;
constexpr int64_t ReadEntries = 256;

// Capacity pixels, the one-pixel shift, and whole granules.
constexpr int64_t BlockPixels = LentPixels::Capacity + 2;

} // namespace

LentPixels::LentPixels()
    : block_(static_cast<uint32_t*>(std::malloc(static_cast<size_t>(BlockPixels) * 4))) {
    if (block_ == nullptr) {
        std::abort();
    }
    Poison(block_, BlockPixels * 4);
}

LentPixels::~LentPixels() {
    Unpoison(block_, BlockPixels * 4);
    std::free(block_);
}

LumoraPixel* LentPixels::Lend(int32_t width, int32_t height, int32_t pitch, bool shifted) {
    const int64_t w = width, h = height, p = pitch;
    const int64_t end = std::min(h * p, (h - 1) * p + w + 2);
    if (end > Capacity) {
        return nullptr;
    }
    pixels_ = block_ + (shifted ? 1 : 0);
    width_ = w;
    height_ = h;
    pitch_ = p;
    Mark(true);
    return pixels_;
}

void LentPixels::TakeBack() {
    if (pixels_ != nullptr) {
        Mark(false);
        pixels_ = nullptr;
    }
}

LumoraPixel* LentPixels::Untouchable() const {
    return block_ + 1;
}

// Rows that wrap into each other are one run of pixels up to Height x Pitch; wider rows are lent
// one by one, columns 0..Width+1 each.
void LentPixels::Mark(bool lent) const {
    const auto mark = lent ? Unpoison : Poison;
    const int64_t columns = width_ + 2;
    if (pitch_ <= columns) {
        mark(pixels_, std::min(height_ * pitch_, (height_ - 1) * pitch_ + columns) * 4);
        return;
    }
    for (int64_t row = 0; row < height_; ++row) {
        mark(pixels_ + row * pitch_, columns * 4);
    }
}

LentRecord::LentRecord()
    : block_(static_cast<unsigned char*>(std::malloc(2 * RecordSlot))),
      readable_(reinterpret_cast<HostSampleRecord*>(block_ + RecordOffset)),
      unreadable_(reinterpret_cast<HostSampleRecord*>(block_ + RecordSlot + RecordOffset)) {
    if (block_ == nullptr) {
        std::abort();
    }
    Poison(block_, 2 * RecordSlot);
    Unpoison(readable_->Samples[0], ReadEntries);
    Unpoison(readable_->Samples[1], ReadEntries);
}

LentRecord::~LentRecord() {
    Unpoison(block_, 2 * RecordSlot);
    std::free(block_);
}

} // namespace lumora::fuzz
