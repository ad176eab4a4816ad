// Operands for the differential target, read from the fuzzer's bytes. Each operand starts with a
// byte that says how it is made, so that both raw bit patterns and the values where roundings
// turn are easy to reach:
//   0x00..0x7F  the next 8 bytes as the double's bits (big-endian);
//   0x80..0xBF  a value where a step or a shortcut changes course (SpecialValues);
//   0xC0..0xFF  the operand before, scaled by 2^k (k: the next byte, signed) and moved by a few
//               units in its last place (the low bits of the pick): sums whose smaller part lies
//               near the 64-bit and 53-bit rounding points.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace lumora::fuzz {

class OperandBytes {
  public:
    OperandBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return at_ >= size_; }

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint64_t Bits64() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = bits << 8 | Byte();
        }
        return bits;
    }

    double Double() {
        const uint8_t pick = Byte();
        double value = 0;
        if (pick < 0x80) {
            value = std::bit_cast<double>(Bits64());
        } else if (pick < 0xC0) {
            value = SpecialValue(pick % 32, (pick & 0x20) != 0);
        } else {
            value = Nudged(std::ldexp(last_, static_cast<int8_t>(Byte())), (pick & 0x0F) - 8);
        }
        last_ = value;
        return value;
    }

    int64_t Integer() {
        const uint8_t pick = Byte();
        if (pick < 0x80) {
            return static_cast<int64_t>(Bits64());
        }
        if (pick < 0xC0) {
            constexpr int64_t Boundaries[] = {0,
                                              1,
                                              -1,
                                              2,
                                              255,
                                              256,
                                              65535,
                                              int64_t{1} << 53,
                                              (int64_t{1} << 53) + 1,
                                              int64_t{1} << 62,
                                              std::numeric_limits<int64_t>::max(),
                                              std::numeric_limits<int64_t>::min(),
                                              std::numeric_limits<int64_t>::min() + 1,
                                              -(int64_t{1} << 53) - 1,
                                              1920 * 65535,
                                              std::numeric_limits<int64_t>::max() - 1023};
            return Boundaries[pick % 16];
        }
        // A column product: a small whole number times a channel-sized one.
        return int64_t{static_cast<int8_t>(Byte())} * static_cast<int64_t>(Bits64() >> 40);
    }

  private:
    static double SpecialValue(int index, bool negative) {
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        constexpr double Values[32] = {0.0,
                                       0.05,
                                       80.0,
                                       0x1p-4,
                                       255.5,
                                       255.0,
                                       256.0,
                                       0.5,
                                       1.0,
                                       0x1p-53,
                                       0x1p-64,
                                       0x1p-65,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::min(),
                                       std::numeric_limits<double>::max(),
                                       Infinity,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::signaling_NaN(),
                                       0x1.fffffffffffffp-5,
                                       0x1.ff7ffffffffffp+7,
                                       79.99999999999999,
                                       0x1p+63,
                                       0x1p+64,
                                       0x1p-1022,
                                       0x1.0000000000001p0,
                                       0x1.fffffffffffffp0,
                                       0.1,
                                       127.5,
                                       0x1p-1074 * 3,
                                       1e300,
                                       1e-300,
                                       65536.0};
        const double value = Values[index];
        return negative ? -value : value;
    }

    // The value moved by units steps of one unit in its last place.
    static double Nudged(double value, int units) {
        const double direction = units < 0 ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
        for (int i = 0; i < (units < 0 ? -units : units); ++i) {
            value = std::nextafter(value, direction);
        }
        return value;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    double last_ = 1.0;
};

} // namespace lumora::fuzz
