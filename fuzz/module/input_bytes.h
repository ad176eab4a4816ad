// The fuzzer's bytes read front to back; past the end every read answers 0. Frame sizes are drawn
// from the whole int32 range, biased towards small values and the boundaries where the drawing
// limits change, so that most frames are cheap and many of them draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace lumora::fuzz {

class InputBytes {
  public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return at_ >= size_; }

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint32_t Word(int bytes) {
        uint32_t word = 0;
        for (int i = 0; i < bytes; ++i) {
            word = word << 8 | Byte();
        }
        return word;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
inline constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

// Where the limits turn: the smallest sizes, a byte of samples, the square root of 2^31, the
// largest and smallest values, and heights whose product with a large pitch lands near 2^31.
// clang-format off
inline constexpr int32_t BoundaryValues[32] = {
    0, 1, 2, 3, 4, 5, 6, 7, 9, 10,
    255, 256, 257,
    0x7FFF, 46340, 46341, 65535, 65536, 1 << 30,
    Int32Max, Int32Max - 1, Int32Max / 2, Int32Max / 3, Int32Max / 5,
    -1, -2, -3, -46341, -65536,
    Int32Min, Int32Min + 1, Int32Min / 2};
// clang-format on

// Wrapping addition, as a host's own arithmetic on 32-bit sizes would.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Half the picks give -2..61, a quarter a boundary value, the rest 16 or 32 random bits.
inline int32_t Dimension(InputBytes& in, uint8_t pick) {
    if (pick < 0x80) {
        return int32_t{pick} % 64 - 2;
    }
    if (pick < 0xC0) {
        return BoundaryValues[pick % 32];
    }
    if (pick < 0xE0) {
        return static_cast<int32_t>(in.Word(2));
    }
    return static_cast<int32_t>(in.Word(4));
}

inline int32_t Width(InputBytes& in) {
    return Dimension(in, in.Byte());
}

// Half the picks lie within a few pixels of the width (Pitch = Width and Width + 1 wrap the last
// column into the rows below), the rest anywhere.
inline int32_t Pitch(InputBytes& in, int32_t width) {
    const uint8_t pick = in.Byte();
    if (pick < 0x80) {
        return WrappingAdd(width, int32_t{pick} % 16 - 3);
    }
    return Dimension(in, pick);
}

// As a width, but a sixteenth of the picks put Height x Pitch at 2^31 - 1 or just past it.
inline int32_t Height(InputBytes& in, int32_t pitch) {
    const uint8_t pick = in.Byte();
    if (pick >= 0xF0 && pitch > 0) {
        return WrappingAdd(Int32Max / pitch, pick & 1);
    }
    return Dimension(in, pick);
}

} // namespace lumora::fuzz
