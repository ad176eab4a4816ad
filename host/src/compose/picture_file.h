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

// The alpha byte of a picture word that hides whatever is under it. A drawing buffer's EmptyPixel
// (frame/trail.h) has the same bits and the opposite meaning: there the top byte is how clear a
// mark is, and 255 is nothing drawn.
inline constexpr uint32_t OpaqueAlpha = 0xFF000000U;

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
