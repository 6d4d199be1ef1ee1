// The PNG reader's streaming decode against the reader's old way, built here
// from the same chunk walk: all IDAT data gathered, inflated whole by zlib's
// uncompress and, where zlib is missing or refuses it, by the built-in
// inflater into one buffer, then every row converted. Over PngSuite, the
// fuzzing seeds and damaged streams, with zlib and without, both must give a
// picture for the same files, and the same pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/inflate.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/png_parser.h"
#include "tests/unit/codecs/png_builder.h"
#include "tests/unit/codecs/test_paths.h"

namespace {

namespace fs = std::filesystem;
using pngtest::Bytes;

struct Outcome {
    bool picture = false;
    Bytes pixels;  // bottom row first, as the image object keeps them
};

class ZlibCrc final : public png::CrcFunction {
   public:
    bool Update(std::uint32_t& crc, std::span<const std::uint8_t> bytes) override {
        crc = static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
        return true;
    }
};

// The old order: the whole image data, zlib first, one buffer, then rows.
Outcome Reference(const Bytes& file, bool withZlib) {
    Outcome o;
    if (!png::HasSignature(file)) return o;
    png::SpanSource source(file);
    ZlibCrc crc;
    const auto info = png::ReadInfo(source, withZlib ? &crc : nullptr);
    if (!info) return o;
    Bytes idat;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::uint32_t length = std::uint32_t{file[pos]} << 24 | file[pos + 1] << 16 |
                                     file[pos + 2] << 8 | file[pos + 3];
        if (std::memcmp(&file[pos + 4], "IEND", 4) == 0) break;
        if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0) {
            idat.insert(idat.end(), file.begin() + pos + 8, file.begin() + pos + 8 + length);
        }
        pos += std::size_t{length} + 12;
    }
    const auto expected = static_cast<std::size_t>(info->expectedSize);
    Bytes inflated(expected, 0);
    bool ok = false;
    if (withZlib) {
        uLongf n = static_cast<uLongf>(expected);
        ok = uncompress(inflated.data(), &n, idat.data(), static_cast<uLong>(idat.size())) == Z_OK;
        if (ok) std::fill(inflated.begin() + n, inflated.end(), 0);
    }
    if (!ok) {
        const inflater::Result r = inflater::Inflate(idat, inflated);
        ok = r.error == inflater::Error::None;
        if (ok) std::fill(inflated.begin() + r.produced, inflated.end(), 0);
    }
    if (!ok) return o;
    const auto w = static_cast<std::uint32_t>(info->header.width);
    const auto h = static_cast<std::uint32_t>(info->header.height);
    o.pixels.assign(std::size_t{w} * h * 4, 0);
    o.picture = png::DecodeRows(*info, inflated, {o.pixels.data(), o.pixels.size(), w, h}) ==
                png::Error::None;
    if (!o.picture) o.pixels.clear();
    return o;
}

Outcome Streamed(const Bytes& file, bool withZlib) {
    cAlphaDIB dib;
    cPNGparser parser(withZlib ? cPNGparser::ZlibLookup::Search : cPNGparser::ZlibLookup::None);
    parser.LoadStream(file, dib, 0, file.size(), 0);
    Outcome o;
    o.picture = dib.Handle() != nullptr;
    if (o.picture) {
        o.pixels.assign(dib.BitsPointer(),
                        dib.BitsPointer() + std::size_t(dib.Width()) * dib.Height() * 4);
    }
    return o;
}

// Both ways, with zlib and without; the number of files that gave a picture.
int ExpectSame(const Bytes& file, const std::string& what) {
    int pictures = 0;
    for (bool withZlib : {true, false}) {
        const Outcome want = Reference(file, withZlib);
        const Outcome got = Streamed(file, withZlib);
        EXPECT_EQ(got.picture, want.picture) << what << (withZlib ? " (zlib)" : " (built-in)");
        EXPECT_TRUE(got.pixels == want.pixels) << what << (withZlib ? " (zlib)" : " (built-in)");
        pictures += want.picture;
    }
    return pictures;
}

Bytes ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The chunks of a file, with their data (CRCs recomputed when rebuilt).
std::vector<pngtest::Chunk> Chunks(const Bytes& file) {
    std::vector<pngtest::Chunk> out;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const std::uint32_t length = std::uint32_t{file[pos]} << 24 | file[pos + 1] << 16 |
                                     file[pos + 2] << 8 | file[pos + 3];
        if (length > file.size() - pos - 12) break;
        out.push_back({std::string(file.begin() + pos + 4, file.begin() + pos + 8),
                       Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + length),
                       {}});
        pos += std::size_t{length} + 12;
    }
    return out;
}

// The image data of `chunks` joined, and put back in pieces of `piece`.
std::vector<pngtest::Chunk> WithImageData(const std::vector<pngtest::Chunk>& chunks,
                                          const Bytes& data, std::size_t piece) {
    std::vector<pngtest::Chunk> out;
    bool placed = false;
    for (const pngtest::Chunk& c : chunks) {
        if (c.type != "IDAT") {
            out.push_back(c);
            continue;
        }
        if (placed) continue;
        placed = true;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            out.push_back(
                {"IDAT",
                 Bytes(data.begin() + at, data.begin() + std::min(data.size(), at + piece)),
                 {}});
        }
    }
    return out;
}

Bytes JoinedImageData(const std::vector<pngtest::Chunk>& chunks) {
    Bytes data;
    for (const pngtest::Chunk& c : chunks) {
        if (c.type == "IDAT") data.insert(data.end(), c.data.begin(), c.data.end());
    }
    return data;
}

// Pictures whose data inflates to more than the reader's window, filtered
// and compressed in several ways, some interlaced.
std::vector<Bytes> LargePictures() {
    std::vector<Bytes> out;
    std::mt19937 rng(11);
    struct Shape {
        int w, h, depth, type, interlace, level;
    } shapes[] = {
        {400, 300, 8, 6, 0, 9}, {700, 160, 8, 2, 1, 1}, {333, 500, 16, 6, 0, 0},
        {900, 400, 8, 0, 0, 6}, {257, 611, 8, 4, 1, 9},
    };
    for (const Shape& s : shapes) {
        const pngtest::Bytes ihdr = pngtest::Ihdr(s.w, s.h, s.depth, s.type, s.interlace);
        png::Header h{s.w, s.h, static_cast<std::uint8_t>(s.depth),
                      static_cast<std::uint8_t>(s.type), static_cast<std::uint8_t>(s.interlace)};
        Bytes raw;
        for (int p = s.interlace ? 0 : 7; p < (s.interlace ? 7 : 8); ++p) {
            const png::Pass& pass = png::kPasses[p];
            const auto cols = png::PassExtent(s.w, pass.colStart, pass.colStep);
            const auto rows = png::PassExtent(s.h, pass.rowStart, pass.rowStep);
            if (cols == 0) continue;
            for (std::int64_t r = 0; r < rows; ++r) {
                raw.push_back(static_cast<std::uint8_t>(rng() % 5));
                for (std::int64_t b = 0; b < png::RowBytes(cols, h); ++b) {
                    raw.push_back(static_cast<std::uint8_t>(b * r / 7 + rng() % 9));
                }
            }
        }
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        Bytes z(size);
        compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), s.level);
        z.resize(size);
        out.push_back(pngtest::Build({{"IHDR", ihdr, {}}, {"IDAT", z, {}}, {"IEND", {}, {}}}));
    }
    return out;
}

}  // namespace

TEST(PngDifferential, PngSuiteAndTheFuzzingSeeds) {
    int files = 0;
    for (const fs::path& p : Files(testpaths::Corpus("pngsuite"))) {
        if (p.extension() != ".png") continue;
        ExpectSame(ReadFile(p), p.filename().string());
        ++files;
    }
    for (const fs::path& p : Files(fs::path(PW_SOURCE_DIR) / "tests/fuzz/corpus/png")) {
        ExpectSame(ReadFile(p), p.filename().string());
        ++files;
    }
    if (files < 10) GTEST_SKIP() << "no PngSuite beside the repository";
}

TEST(PngDifferential, LargePicturesInPiecesOfEverySize) {
    for (const Bytes& file : LargePictures()) {
        const auto chunks = Chunks(file);
        const Bytes data = JoinedImageData(chunks);
        for (std::size_t piece :
             {std::size_t{1} << 30, std::size_t{8192}, std::size_t{1000}, std::size_t{7}}) {
            if (piece == 7 && data.size() > 200000) continue;  // enough chunks already
            EXPECT_EQ(ExpectSame(pngtest::Build(WithImageData(chunks, data, piece)),
                                 "large, pieces of " + std::to_string(piece)),
                      2);
        }
    }
}

TEST(PngDifferential, DamagedImageData) {
    // Bits flipped, bytes cut or added inside the image data (the chunks'
    // CRCs made right again, so the data itself is what is judged).
    std::vector<Bytes> sources = LargePictures();
    for (const fs::path& p : Files(testpaths::Corpus("pngsuite"))) {
        if (p.extension() == ".png" && p.filename().string()[0] != 'x') {
            sources.push_back(ReadFile(p));
        }
    }
    std::mt19937 rng(2026);
    int pictures = 0, cases = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto chunks = Chunks(sources[i]);
        const Bytes data = JoinedImageData(chunks);
        if (data.size() < 8) continue;
        const int rounds = i < 5 ? 12 : 4;
        for (int round = 0; round < rounds; ++round) {
            Bytes d = data;
            switch (rng() % 4) {
                case 0:  // a few flipped bits
                    for (int f = 0; f < 1 + static_cast<int>(rng() % 3); ++f)
                        d[rng() % d.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    break;
                case 1:  // cut short
                    d.resize(rng() % d.size());
                    break;
                case 2:  // bytes added after the stream, or the trailer dropped
                    if (rng() % 2) {
                        d.insert(d.end(), 1 + rng() % 40, static_cast<std::uint8_t>(rng()));
                    } else {
                        d.resize(d.size() - 4);
                    }
                    break;
                default:  // a damaged zlib header
                    d[rng() % 2] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    break;
            }
            const std::size_t piece = rng() % 2 ? d.size() + 1 : 1 + rng() % 9000;
            pictures +=
                ExpectSame(pngtest::Build(WithImageData(chunks, d, piece)),
                           "source " + std::to_string(i) + " round " + std::to_string(round));
            ++cases;
        }
    }
    // The damage must not be all of one kind: some still decode, some not.
    EXPECT_GT(pictures, 0);
    EXPECT_LT(pictures, 2 * cases);
}
