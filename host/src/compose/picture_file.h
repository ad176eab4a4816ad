// Still pictures decoded by the FFmpeg libraries (any image format they read: PNG, JPEG, WebP,
// BMP, ...), and fitted to a frame: scaled to fill it and cropped, never stretched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct AVCodecParameters;
struct AVPacket;

namespace lumora::host {

// Premultiplied 0xAARRGGBB words, rows packed.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// The first picture in the file; what names it in messages. Throws HostError with one line.
Picture DecodePictureFile(const std::filesystem::path& path, const std::string& what);
// A picture that is one packet of a stream (an embedded cover). Throws HostError.
Picture DecodePicturePacket(const AVCodecParameters& stream, const AVPacket& packet,
                            const std::string& what);

// The picture scaled (keeping its shape) until it covers width x height, then cut to it, centred.
Picture FillFrame(const Picture& picture, int32_t width, int32_t height);

} // namespace lumora::host
