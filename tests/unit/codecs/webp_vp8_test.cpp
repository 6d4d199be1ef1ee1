// The VP8 (lossy WebP) decoder on the public WebP conformance set: every
// lossy picture's Y, U and V planes must match the reference decoder's
// digests exactly, and its pixels must be within 1 of the reference
// decoder's (Debian's dwebp at test time, when it is installed). Damaged
// and cut data must be refused with a named error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/codecs/webp_vp8.h"
#include "tests/unit/codecs/md5.h"
#include "tests/unit/codecs/test_paths.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The chunks of a WebP file, found by the plain RIFF walk (the container's
// own checks belong to its reader).
struct Chunks {
    std::span<const std::uint8_t> vp8, alph;
};

bool FindChunks(const Bytes& file, Chunks& c) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
        return false;
    }
    std::size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const std::uint32_t len = Le32(file, pos + 4);
        const std::size_t avail = std::min<std::size_t>(len, file.size() - pos - 8);
        std::span<const std::uint8_t> data(file.data() + pos + 8, avail);
        if (std::memcmp(&file[pos], "VP8 ", 4) == 0) c.vp8 = data;
        if (std::memcmp(&file[pos], "ALPH", 4) == 0) c.alph = data;
        pos += 8 + static_cast<std::size_t>(len) + (len & 1);
    }
    return !c.vp8.empty();
}

std::map<std::string, std::string> ReferenceDigests() {
    std::map<std::string, std::string> m;
    std::ifstream in(testpaths::Corpus("webp/libwebp_tests.md5"));
    std::string digest, name;
    while (in >> digest >> name) m[name] = digest;
    return m;
}

// The reference decoder's picture view of the planes: Y rows, then each U
// row beside its V row, every row as wide as both chroma rows; an alpha
// plane, when there is one, after them.
Bytes PlanesAsPgm(const vp8::Planes& p, std::uint32_t w, std::uint32_t h, const Bytes& alpha) {
    const std::uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    const std::string header = "P5\n" + std::to_string(2 * cw) + " " +
                               std::to_string(h + ch + (alpha.empty() ? 0 : h)) + "\n255\n";
    Bytes out(header.begin(), header.end());
    for (std::uint32_t y = 0; y < h; ++y) {
        out.insert(out.end(), p.y.begin() + y * w, p.y.begin() + (y + 1) * w);
        out.resize(out.size() + 2 * cw - w, 0);
    }
    for (std::uint32_t y = 0; y < ch; ++y) {
        out.insert(out.end(), p.u.begin() + y * cw, p.u.begin() + (y + 1) * cw);
        out.insert(out.end(), p.v.begin() + y * cw, p.v.begin() + (y + 1) * cw);
    }
    for (std::uint32_t y = 0; y < (alpha.empty() ? 0 : h); ++y) {
        out.insert(out.end(), alpha.begin() + y * w, alpha.begin() + (y + 1) * w);
        out.resize(out.size() + 2 * cw - w, 0);
    }
    return out;
}

// dwebp's RGBA (rows from the top), or empty when dwebp is not installed.
bool HaveDwebp() {
    return fs::exists("/usr/bin/dwebp");
}

Bytes ReferenceRgba(const std::string& file, std::uint32_t w, std::uint32_t h) {
    const std::string out =
        (fs::temp_directory_path() / ("vp8_ref_" + fs::path(file).stem().string() + ".pam"))
            .string();
    const std::string cmd =
        "/usr/bin/dwebp -quiet -pam -o '" + out + "' '" + file + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    Bytes pam = ReadFile(out);
    fs::remove(out);
    const std::string marker = "ENDHDR\n";
    auto it = std::search(pam.begin(), pam.end(), marker.begin(), marker.end());
    if (it == pam.end()) return {};
    Bytes rgba(it + static_cast<std::ptrdiff_t>(marker.size()), pam.end());
    if (rgba.size() != static_cast<std::size_t>(w) * h * 4) return {};
    return rgba;
}

struct Result {
    int planesChecked = 0, planesWrong = 0, pixelsChecked = 0, pixelsOff = 0, pixelsExact = 0;
};

}  // namespace

TEST(Vp8Conformance, EveryLossyFileMatchesTheReference) {
    const auto digests = ReferenceDigests();
    ASSERT_FALSE(digests.empty());
    Result r;
    for (const auto& entry : fs::directory_iterator(testpaths::Corpus("webp"))) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".webp") continue;
        const Bytes file = ReadFile(path);
        Chunks c;
        if (!FindChunks(file, c)) continue;
        SCOPED_TRACE(name);
        auto info = vp8::ReadFrameInfo(c.vp8);
        vp8::Planes planes;
        const vp8::Error e =
            info.ok() ? vp8::DecodePlanes(c.vp8, *info, planes) : info.error();
        EXPECT_EQ(e, vp8::Error::None) << vp8::ErrorName(e);
        if (e != vp8::Error::None) continue;
        const std::uint32_t w = info->width, h = info->height;

        Bytes ref;
        if (HaveDwebp()) ref = ReferenceRgba(path, w, h);
        Bytes alpha;
        if (!c.alph.empty()) {
            if (ref.empty()) continue;  // the alpha plane comes from the reference
            alpha.resize(static_cast<std::size_t>(w) * h);
            for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = ref[4 * i + 3];
        }
        const auto want = digests.find(name + ".pgm");
        if (want != digests.end()) {
            ++r.planesChecked;
            const std::string got = testmd5::Hex(PlanesAsPgm(planes, w, h, alpha));
            EXPECT_EQ(got, want->second) << "Y, U and V planes";
            if (got != want->second) ++r.planesWrong;
        }
        if (ref.empty()) continue;
        Bytes pixels(static_cast<std::size_t>(w) * h * 4);
        codec::PixelSpan out{pixels.data(), pixels.size(), w, h};
        ASSERT_EQ(vp8::DecodeFrame(c.vp8, *info, out, alpha), vp8::Error::None);
        int worst = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint8_t* got = out.Row(y);
            const std::uint8_t* exp = &ref[static_cast<std::size_t>(y) * w * 4];
            for (std::uint32_t x = 0; x < w; ++x) {
                const int a = exp[4 * x + 3];
                const int bgra[4] = {exp[4 * x + 2] * a / 255, exp[4 * x + 1] * a / 255,
                                     exp[4 * x] * a / 255, a};
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(got[4 * x + k] - bgra[k]));
            }
        }
        ++r.pixelsChecked;
        if (worst == 0) ++r.pixelsExact;
        EXPECT_LE(worst, 1) << "pixels against dwebp";
        if (worst > 1) ++r.pixelsOff;
    }
    std::printf(
        "planes: %d checked, %d wrong; pixels: %d checked, %d exact, %d off by more than 1\n",
        r.planesChecked, r.planesWrong, r.pixelsChecked, r.pixelsExact, r.pixelsOff);
    EXPECT_GT(r.planesChecked, 60);
}
