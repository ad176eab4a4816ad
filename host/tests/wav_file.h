// Small WAV files that the tests write for themselves: 8-bit or 16-bit PCM, or 32-bit float,
// from interleaved float samples (nominally -1..1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace lumora::host::test {

enum class WavSamples { U8, S16, F32 };

inline void WriteWavFile(const std::filesystem::path& path, int rate, int channels, WavSamples kind,
                         std::span<const float> interleaved) {
    const int bytes = kind == WavSamples::U8 ? 1 : kind == WavSamples::S16 ? 2 : 4;
    std::string data;
    data.reserve(interleaved.size() * static_cast<size_t>(bytes));
    auto put = [&data](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    for (const float s : interleaved) {
        if (kind == WavSamples::U8) {
            put(static_cast<uint32_t>(std::clamp(std::lround(s * 128.0F), -128L, 127L) + 128), 1);
        } else if (kind == WavSamples::S16) {
            put(static_cast<uint32_t>(std::clamp(std::lround(s * 32767.0F), -32768L, 32767L)), 2);
        } else {
            uint32_t bits = 0;
            static_assert(sizeof bits == sizeof s);
            std::memcpy(&bits, &s, sizeof bits);
            put(bits, 4);
        }
    }
    std::string header;
    auto head = [&header](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            header.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const auto size = static_cast<uint32_t>(data.size());
    header += "RIFF";
    head(36 + size, 4);
    header += "WAVEfmt ";
    head(16, 4);
    head(kind == WavSamples::F32 ? 3 : 1, 2); // IEEE float or integer PCM
    head(static_cast<uint32_t>(channels), 2);
    head(static_cast<uint32_t>(rate), 4);
    head(static_cast<uint32_t>(rate * channels * bytes), 4);
    head(static_cast<uint32_t>(channels * bytes), 2);
    head(static_cast<uint32_t>(8 * bytes), 2);
    header += "data";
    head(size, 4);
    std::ofstream out(path, std::ios::binary);
    out << header << data;
}

// A stereo pattern of sample bytes, different in each channel.
inline uint8_t PatternByte(int64_t i, int ch) {
    return static_cast<uint8_t>(ch == 0 ? (i * 7) % 200 + 20 : (i * 13 + 90) % 256);
}

// `frames` interleaved stereo samples that the offset mapping takes exactly to byte(i, channel),
// so that a test knows every record without the host's mapping.
inline std::vector<float> ByteSamples(int64_t frames, uint8_t (*byte)(int64_t, int) = PatternByte) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            samples[static_cast<size_t>(2 * i + ch)] =
                static_cast<float>(byte(i, ch) - 128) / 128.0F;
        }
    }
    return samples;
}

// A stereo 8-bit WAV of those samples: its bytes are exactly byte(i, channel).
inline void WriteByteWav(const std::filesystem::path& path, int rate, int64_t frames,
                         uint8_t (*byte)(int64_t, int) = PatternByte) {
    WriteWavFile(path, rate, 2, WavSamples::U8, ByteSamples(frames, byte));
}

} // namespace lumora::host::test
