/*
 * Writes and reads PNG files through libspng over stdio streams. Both WritePng forms end in the
 * PictureView one, which expands the picture to packed bytes in memory, encodes them and then
 * checks the flush and close, so that a late write error still throws. ReadPng goes the other way
 * but decodes to plain RGB, so opacity does not survive a round trip. Library statuses become
 * HostError in Check.
 */
#include "output/png_io.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void Check(int status, const char* doing, const fs::path& path) {
    if (status != 0) {
        throw HostError(std::string("cannot ") + doing + " " + path.string() + ": " +
                        spng_strerror(status));
    }
}

} // namespace

// The pixels must be packed without gaps, at least width x height of them: the pitch is the width,
// the scale 1, and alpha stays off, so the top bytes are ignored.
void WritePng(const fs::path& path, int32_t width, int32_t height,
              std::span<const LumoraPixel> pixels) {
    WritePng(path, PictureView{pixels.data(), width, height, width, 1});
}

void WritePng(const fs::path& path, const PictureView& picture) {
    const int32_t width = picture.OutputWidth();
    const int32_t height = picture.OutputHeight();
    const size_t channels = picture.alpha ? 4 : 3;
    // Widened before multiplying, since the byte count of a large enlarged picture can pass the
    // int32_t range.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < height; ++y) {
        // Division repeats source pixels: at scale 2, output rows 0 and 1 both read source row 0,
        // and columns work the same way.
        const LumoraPixel* row = picture.Row(y / picture.scale);
        for (int32_t x = 0; x < width; ++x) {
            const LumoraPixel p = row[x / picture.scale];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
            // Opacity goes last, the RGBA order that PNG's truecolour with alpha expects.
            if (picture.alpha) {
                *out++ = static_cast<uint8_t>(p >> 24);
            }
        }
    }
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    // Declared after the file, so that on a throw the context goes before the stream it writes to.
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        throw HostError("cannot write " + path.string() + ": out of memory");
    }
    Check(spng_set_png_file(ctx.get(), file.get()), "write", path);
    // Scope pictures are mostly flat: a light compression level is nearly as small and faster.
    Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3), "write", path);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = picture.alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_ihdr(ctx.get(), &ihdr), "write", path);
    // SPNG_FMT_PNG takes the bytes as laid out by the header set above, so channels and color_type
    // must agree. FINALIZE also writes the closing chunk.
    Check(spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
          "write", path);
    // The encoder lets go of the stream before it is closed. Below, release() hands the stream to
    // fclose, so the deleter cannot close it twice; if the flush fails first, the deleter still
    // closes it.
    ctx.reset();
    // A full disk shows at the flush or, on some file systems, only at the close.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0 ||
        std::fclose(file.release()) != 0) {
        throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

PngImage ReadPng(const fs::path& path) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw HostError("cannot read " + path.string());
    }
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(0));
    Check(spng_set_png_file(ctx.get(), file.get()), "read", path);
    spng_ihdr ihdr{};
    Check(spng_get_ihdr(ctx.get(), &ihdr), "read", path);
    size_t size = 0;
    // RGB8 makes libspng convert any colour type or depth to three bytes a pixel, hence the
    // division by 3 below.
    Check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size), "read", path);
    std::vector<uint8_t> rgb(size);
    Check(spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0), "read", path);
    PngImage image;
    image.width = static_cast<int32_t>(ihdr.width);
    image.height = static_cast<int32_t>(ihdr.height);
    image.pixels.resize(size / 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Packs 0x00RRGGBB: bytes 255, 128, 0 become 0x00FF8000, the top byte left at zero.
        image.pixels[i] = (LumoraPixel{rgb[3 * i]} << 16) | (LumoraPixel{rgb[3 * i + 1]} << 8) |
                          LumoraPixel{rgb[3 * i + 2]};
    }
    return image;
}

} // namespace lumora::host
