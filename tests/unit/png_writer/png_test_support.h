// Pictures, chunk walking and file helpers shared by the PNG writer's tests.
// zlib (linked into the tests as their oracle) checks CRCs and inflates the
// image data, independently of the writer's own zlib binding.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"

namespace png_test {

using Bytes = std::vector<std::uint8_t>;

struct Bgra {
    std::uint8_t b, g, r, a;
};

// A picture by its pixels, top row first, premultiplied blue-green-red-alpha.
struct Pixels {
    int width = 0, height = 0;
    std::vector<Bgra> px;
    Bgra& At(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
    const Bgra& At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixels MakePixels(int w, int h, const std::function<Bgra(int, int)>& f) {
    Pixels p{w, h, {}};
    p.px.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.px.push_back(f(x, y));
    return p;
}

// Fills the image (rows bottom-up) and sets its alpha kind.
inline bool Fill(cAlphaDIB& image, const Pixels& p, std::int32_t alphaKind) {
    if (!image.InitializeDIB(p.width, p.height)) return false;
    for (int y = 0; y < p.height; ++y) {
        std::uint8_t* row =
            image.BitsPointer() + static_cast<std::size_t>(p.height - 1 - y) * image.scanWidth();
        std::memcpy(row, &p.px[static_cast<std::size_t>(y) * p.width],
                    static_cast<std::size_t>(p.width) * 4);
    }
    image.Alpha(alphaKind);
    return true;
}

// The straight red-green-blue-alpha a correct PNG of the picture decodes
// to: opaque colours as stored, partly transparent ones (component x 255 +
// alpha - 1) / alpha (rounded up), fully transparent ones 0. With `opaqueAll` (pictures
// without an alpha kind) every pixel counts as opaque.
inline Bytes ExpectedRgba(const Pixels& p, bool opaqueAll) {
    Bytes out;
    out.reserve(p.px.size() * 4);
    for (const Bgra& c : p.px) {
        const std::uint8_t a = opaqueAll ? 255 : c.a;
        if (a == 0) {
            out.insert(out.end(), {0, 0, 0, 0});
        } else if (a == 255) {
            out.insert(out.end(), {c.r, c.g, c.b, 255});
        } else {
            out.insert(out.end(), {static_cast<std::uint8_t>((c.r * 255 + a - 1) / a),
                                   static_cast<std::uint8_t>((c.g * 255 + a - 1) / a),
                                   static_cast<std::uint8_t>((c.b * 255 + a - 1) / a), a});
        }
    }
    return out;
}

// Colours of fully transparent pixels carry nothing: blanked for comparing.
inline void BlankClear(Bytes& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
}

struct Chunk {
    std::string type;
    Bytes data;
    bool crcOk = false;
};

inline std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The chunks after the signature; empty when the bytes are not a PNG laid
// out chunk after chunk to the very end.
inline std::vector<Chunk> Chunks(const Bytes& png) {
    static const std::uint8_t kSig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> out;
    if (png.size() < 8 || std::memcmp(png.data(), kSig, 8) != 0) return {};
    std::size_t pos = 8;
    while (pos < png.size()) {
        if (png.size() - pos < 12) return {};
        const std::uint32_t len = Be32(&png[pos]);
        if (len > png.size() - pos - 12) return {};
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        c.data.assign(png.begin() + pos + 8, png.begin() + pos + 8 + len);
        const uLong crc = crc32(0, &png[pos + 4], len + 4);
        c.crcOk = crc == Be32(&png[pos + 8 + len]);
        out.push_back(std::move(c));
        pos += 12 + len;
    }
    return out;
}

inline std::vector<std::string> Types(const std::vector<Chunk>& chunks) {
    std::vector<std::string> t;
    for (const Chunk& c : chunks) t.push_back(c.type);
    return t;
}

inline const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

// A temporary list would leave the pointer dangling.
const Chunk* Find(std::vector<Chunk>&& chunks, const std::string& type) = delete;

inline Bytes Inflate(const Bytes& z, std::size_t expected) {
    Bytes out(expected + 1);
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &len, z.data(), static_cast<uLong>(z.size())) != Z_OK) return {};
    out.resize(len);
    return out;
}

// The filter type byte of each row of the image data.
inline Bytes RowFilters(const Bytes& png) {
    const auto chunks = Chunks(png);
    const Chunk* ihdr = Find(chunks, "IHDR");
    const Chunk* idat = Find(chunks, "IDAT");
    if (ihdr == nullptr || idat == nullptr) return {};
    const std::uint32_t w = Be32(&ihdr->data[0]), h = Be32(&ihdr->data[4]);
    const std::uint8_t type = ihdr->data[9];
    const std::size_t bpp = type == 2 ? 3 : type == 6 ? 4 : 1;
    const std::size_t stride = w * bpp + 1;
    const Bytes raw = Inflate(idat->data, stride * h);
    if (raw.size() != stride * h) return {};
    Bytes filters;
    for (std::size_t y = 0; y < h; ++y) filters.push_back(raw[y * stride]);
    return filters;
}

// A test's own folder, made empty; the path as the program names files
// (under Wine the Unix path behind drive Z:).
inline std::wstring ProgramPath(const std::filesystem::path& unixPath) {
#ifdef _WIN32
    std::wstring w = L"Z:" + unixPath.wstring();
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
#else
    return unixPath.wstring();
#endif
}

inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path unixPath =
        std::filesystem::path(PW_BINARY_DIR) / "png_writer_files" / name;
    const std::filesystem::path dir(ProgramPath(unixPath));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace png_test
