// The memory a host lends DrawFrame, laid out so that AddressSanitizer reports every access
// outside what the call may touch. Both blocks are allocated once and poisoned; each frame
// unpoisons exactly its own pixels and poisons them again when it is over, so a frame costs
// no allocation.
#pragma once

#include <cstdint>

#include "lumora/plugin.h"

namespace lumora::fuzz {

// Pixels: one block of Capacity pixels. A frame within the drawing limits may write columns
// 0..Width+1 of rows 0..Height-1 at the Pitch stride, all inside its first Height x Pitch
// pixels; only those are lent. With Pitch = Width or Width + 1 the last columns wrap into the
// next row, so the lent pixels run on from row to row, and end at Height x Pitch; with a wider
// pitch every row's columns past Width + 1 stay poisoned, and so does the rest of the last row.
//
// AddressSanitizer tracks 8-byte granules: where a row starts 4 bytes into a granule, the pixel
// before it (the previous row's last column) reads as lent. Shifting the whole frame by one
// pixel moves that blind spot to the other rows.
class LentPixels {
  public:
    static constexpr int64_t Capacity = int64_t{1} << 22;

    LentPixels();
    ~LentPixels();
    LentPixels(const LentPixels&) = delete;
    LentPixels& operator=(const LentPixels&) = delete;

    // The frame's pixels, or nullptr when they span more than Capacity. Expects a frame within
    // the limits (Width >= 1, Height >= 3, Pitch >= Width).
    LumoraPixel* Lend(int32_t width, int32_t height, int32_t pitch, bool shifted);
    // Poisons the lent pixels again.
    void TakeBack();

    // An address none of whose pixels may be touched.
    LumoraPixel* Untouchable() const;

  private:
    void Mark(bool lent) const;

    uint32_t* block_;
    LumoraPixel* pixels_ = nullptr;
    int64_t width_ = 0, height_ = 0, pitch_ = 0;
};

// The sample record: 1028 bytes of which only entries 0..255 of each sample array may be read
// (the header, entries 256..511 and anything past the record stay poisoned), and a second
// record that may not be read at all.
class LentRecord {
  public:
    LentRecord();
    ~LentRecord();
    LentRecord(const LentRecord&) = delete;
    LentRecord& operator=(const LentRecord&) = delete;

    const HostSampleRecord* Readable() const { return readable_; }
    const HostSampleRecord* Unreadable() const { return unreadable_; }

    // Entries 0..255 of a sample array: 0 upper, 1 lower.
    uint8_t* Samples(int trace) { return readable_->Samples[trace]; }

  private:
    unsigned char* block_;
    HostSampleRecord* readable_;
    HostSampleRecord* unreadable_;
};

} // namespace lumora::fuzz
