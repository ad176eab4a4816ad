// PNG files through libspng: 8-bit RGB, converted from and to the plug-in's pixel words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "lumora/plugin.h"
#include "output/picture_view.h"

namespace lumora::host {

// Writes width x height pixels (rows packed, 0x00RRGGBB) to path. Throws HostError.
void WritePng(const std::filesystem::path& path, int32_t width, int32_t height,
              std::span<const LumoraPixel> pixels);
// Writes the picture at its output size (RGBA when it has alpha).
void WritePng(const std::filesystem::path& path, const PictureView& picture);

struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<LumoraPixel> pixels; // 0x00RRGGBB, rows packed
};

// Reads any PNG as pixel words. Throws HostError.
PngImage ReadPng(const std::filesystem::path& path);

} // namespace lumora::host
