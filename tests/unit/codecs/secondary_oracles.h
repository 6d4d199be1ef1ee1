// Independent decoders for the GIF, TGA and ICO tests (native only): giflib
// and stb_image, their output turned into the image object's premultiplied
// pixels under the readers' rules.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "imaging/alpha_dib.h"

extern "C" {
// These two declarations are written by hand, so signatures and C linkage must agree with
// stb_image's own. The buffer it returns belongs to the caller until stbi_image_free.
unsigned char* stbi_load_from_memory(const unsigned char* buffer, int len, int* x, int* y,
                                     int* comp, int req_comp);
void stbi_image_free(void* retval_from_stbi_load);
}

namespace oracle {

using Bytes = std::vector<std::uint8_t>;

// Binary mode keeps Windows from translating line ends. A file that cannot be opened gives an
// empty vector, not an error.
inline Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;  // premultiplied 0xAARRGGBB, top row first
    bool operator==(const Picture&) const = default;
};

// Divisions truncate: 200 at alpha 100 becomes 20000 / 255 = 78. Alpha 0 clears the colour too, so
// transparent pixels compare equal whatever colour lay under them.
inline std::uint32_t Premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                 std::uint32_t a) {
    if (a == 0) return 0;
    if (a != 255) r = r * a / 255, g = g * a / 255, b = b * a / 255;
    return b | (g << 8) | (r << 16) | (a << 24);
}

inline Picture FromDib(const cAlphaDIB& dib) {
    Picture p{dib.Width(), dib.Height(), {}};
    for (int y = 0; y < p.height; ++y) {
        // The image object stores its bottom row first, so row y from the top lies height - 1 - y
        // rows into the buffer. The four bytes B, G, R, A read as 0xAARRGGBB on a little-endian
        // machine.
        const std::uint8_t* row =
            dib.BitsPointer() + static_cast<std::size_t>(p.height - 1 - y) * p.width * 4;
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            p.px.push_back(v);
        }
    }
    return p;
}

// stb_image's RGBA, premultiplied; false when it refuses the data.
inline bool Stb(const Bytes& bytes, Picture& out) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels, so the loop below may read RGBA whatever the file
    // holds; n receives the file's own count and is not used.
    unsigned char* rgba =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (rgba == nullptr) return false;
    out = {w, h, {}};
    for (int i = 0; i < w * h; ++i)
        out.px.push_back(
            Premultiply(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]));
    stbi_image_free(rgba);
    return true;
}

// giflib's first image: its own size, its colour table (local or global),
// the transparent index of its graphic control block; indices beyond the
// table opaque black, as the reader makes them.
inline bool Giflib(const Bytes& bytes, Picture& out) {
    struct Source {
        const Bytes* bytes;
        std::size_t pos;
    } source{&bytes, 0};
    auto read = [](GifFileType* gif, GifByteType* buf, int n) -> int {
        auto* s = static_cast<Source*>(gif->UserData);
        // Clamping to what is left makes a read at the end return fewer bytes than asked, down to
        // 0, which giflib takes as a failed read.
        const std::size_t take = std::min<std::size_t>(n, s->bytes->size() - s->pos);
        std::memcpy(buf, s->bytes->data() + s->pos, take);
        s->pos += take;
        return static_cast<int>(take);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    if (gif == nullptr) return false;
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb{};
        // DGifSavedExtensionToGCB leaves the block alone when the image has no graphic control
        // extension. A zeroed block would then make index 0 transparent; this value matches no
        // index.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &gcb);
        out = {image.ImageDesc.Width, image.ImageDesc.Height, {}};
        for (int i = 0; i < out.width * out.height; ++i) {
            const int index = image.RasterBits[i];
            // Transparency is tested before the table's range, so a transparent index beyond the
            // table still gives 0, not opaque black.
            if (index == gcb.TransparentColor) {
                out.px.push_back(0);
            } else if (map == nullptr || index >= map->ColorCount) {
                out.px.push_back(0xFF000000u);
            } else {
                const GifColorType& c = map->Colors[index];
                out.px.push_back(Premultiply(c.Red, c.Green, c.Blue, 255));
            }
        }
    }
    // Closing frees the saved images and their colour maps, so it must come after the pixels are
    // copied; refused files pass here too.
    DGifCloseFile(gif, &error);
    return ok;
}

// A reference PNG through libpng's simplified API, premultiplied.
inline bool ReferencePng(const std::filesystem::path& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer from it. The
    // result is straight 8-bit RGBA, and the stride of 0 below means rows without padding.
    image.format = PNG_FORMAT_RGBA;
    Bytes buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return false;
    out = {static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (std::size_t i = 0; i < buf.size(); i += 4)
        out.px.push_back(Premultiply(buf[i], buf[i + 1], buf[i + 2], buf[i + 3]));
    return true;
}

}  // namespace oracle
