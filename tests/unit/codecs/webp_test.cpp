// The WebP reader: the conformance set beside the repository (every
// lossless file to exactly the reference RGBA, every alpha plane to the
// reference's alpha, lossy files within 1 of the reference when the lossy
// decoder is built), and a table of small files made here: damaged, cut,
// over the limits, animated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/codecs/webp_decode.h"
#include "imaging/codecs/webp_decode_internal.h"
#include "imaging/codecs/webp_lossless.h"
#include "imaging/codecs/webp_lossless_internal.h"
#include "tests/unit/codecs/md5.h"
#include "tests/unit/codecs/test_paths.h"
#include "util/byte_reader.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error. ReadPam then fails to find its
// end marker and returns false.
Bytes ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Least significant byte first, as RIFF stores its sizes: 0x01020304 becomes 04 03 02 01.
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The top byte of v is dropped, so a value must be below 2^24. A canvas side of 2^24 still fits
// because callers store it minus one, as 0xFFFFFF.
void Put24(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A picture as the reference writes it: RGBA, rows from the top.
struct Rgba {
    std::uint32_t width = 0, height = 0;
    Bytes px;
};

// The outcome of one Decode call. On an error the picture stays empty; info is filled once the
// header has been read, even if the pixels then fail.
struct Decoded {
    webp::Error error = webp::Error::None;
    std::string inner;
    webp::Info info;
    Rgba picture;  // premultiplied, as the engine keeps it
};

// Runs the two steps of the reader in order: ReadWebpInfo gives the size, the buffer is made to
// fit it, and DecodeWebp fills the buffer under the same limits. A failure in either step ends up
// in the one error field, so callers need not know which step refused the file.
Decoded Decode(const Bytes& data, const codec::Limits& limits = {}) {
    Decoded d;
    webp::Detail detail;
    auto info = webp::ReadWebpInfo(data, limits, &detail);
    if (!info) {
        d.error = info.error();
        // A null inner message becomes an empty string, because a std::string must not be built
        // from a null pointer.
        d.inner = detail.inner ? detail.inner : "";
        return d;
    }
    d.info = *info;
    // The buffer starts as 0xCD and not zero, so a pixel the decoder fails to write shows up as a
    // difference. Zeros would hide a transparent canvas that was never cleared.
    Bytes bgra(std::size_t{info->width} * info->height * 4, 0xCD);
    codec::PixelSpan span{bgra.data(), bgra.size(), info->width, info->height};
    d.error = webp::DecodeWebp(data, *info, span, limits, &detail);
    d.inner = detail.inner ? detail.inner : "";
    if (d.error != webp::Error::None) return d;
    d.picture.width = info->width;
    d.picture.height = info->height;
    for (std::uint32_t y = 0; y < info->height; ++y) {
        const std::uint8_t* row = span.Row(y);
        for (std::uint32_t x = 0; x < info->width; ++x, row += 4) {
            // The decoder writes B, G, R, A; bytes 0 and 2 change places here to give the order of
            // the reference pictures.
            d.picture.px.insert(d.picture.px.end(), {row[2], row[1], row[0], row[3]});
        }
    }
    return d;
}

// The header must match the reference writer's byte for byte, because the MD5 in the list covers
// the whole PAM file and not just its pixels.
Bytes PamFile(const Rgba& p) {
    const std::string header = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " +
                               std::to_string(p.height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), p.px.begin(), p.px.end());
    return out;
}

// Reads only what the references need: the size from the header and four bytes a pixel. Returns
// false when the header is incomplete or the data does not fit the size; out may already have been
// changed by then.
bool ReadPam(const fs::path& path, Rgba& out) {
    const Bytes d = ReadFile(path);
    const std::string text(d.begin(), d.end());
    const std::size_t end = text.find("ENDHDR\n");
    if (end == std::string::npos) return false;
    unsigned w = 0, h = 0;
    if (std::sscanf(text.c_str() + text.find("WIDTH"), "WIDTH %u", &w) != 1 ||
        std::sscanf(text.c_str() + text.find("HEIGHT"), "HEIGHT %u", &h) != 1) {
        return false;
    }
    out.width = w;
    out.height = h;
    // The pixels begin 7 bytes after the match, the length of "ENDHDR" and its newline.
    out.px.assign(d.begin() + static_cast<std::ptrdiff_t>(end + 7), d.end());
    // The exact size check also refuses a picture of another depth: three channels would leave w *
    // h * 3 bytes.
    return out.px.size() == std::size_t{w} * h * 4;
}

// The engine's premultiplication: colour x alpha / 255, truncated.
Rgba Premultiplied(Rgba p) {
    for (std::size_t i = 0; i < p.px.size(); i += 4) {
        const unsigned a = p.px[i + 3];
        // The division truncates: colour 5 at alpha 128 is 640 / 255 = 2, where rounding would
        // give 3. The alpha byte itself is left as it is.
        for (int c = 0; c < 3; ++c) p.px[i + c] = static_cast<std::uint8_t>(p.px[i + c] * a / 255);
    }
    return p;
}

// At alpha 255 premultiplying changes nothing, since c * 255 / 255 is c. An opaque picture can
// therefore be compared with straight reference pixels directly. A picture without pixels counts
// as opaque.
bool Opaque(const Rgba& p) {
    for (std::size_t i = 3; i < p.px.size(); i += 4) {
        if (p.px[i] != 255) return false;
    }
    return true;
}

// The conformance set: its files, and the reference PAM MD5 of each.
struct Corpus {
    fs::path dir = testpaths::Corpus("webp");
    // The key is the name of the WebP file, the value the MD5 of the PAM file made from it.
    std::map<std::string, std::string> pamMd5;
    std::vector<std::string> files;

    Corpus() {
        // Without the directory the lists stay empty, and the conformance tests skip themselves
        // when they see no files.
        if (!fs::exists(dir)) return;
        std::ifstream list(dir / "libwebp_tests.md5");
        std::string md5, name;
        while (list >> md5 >> name) {
            // The suffix is 9 characters long, so the size test asks for at least one character
            // before it.
            if (name.size() > 9 && name.ends_with(".webp.pam")) {
                // Dropping the 4 characters of ".pam" turns "a.webp.pam" into the key "a.webp".
                pamMd5[name.substr(0, name.size() - 4)] = md5;
            }
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".webp") files.push_back(e.path().filename().string());
        }
        // The directory iterator gives no fixed order. Sorting makes runs repeatable, which
        // matters to the lossy test, where the first lossy file can decide whether the test is
        // skipped.
        std::sort(files.begin(), files.end());
    }

    // The reference RGBA: a PAM kept beside the set, or Debian's decoder
    // when it is installed, checked against the list's MD5.
    bool Reference(const std::string& file, Rgba& out) const {
        std::string pam;
        // The files of each numbered series share one picture, so a single PAM serves as reference
        // for the whole series and no external decoder is needed.
        if (file.starts_with("lossless_vec_1_")) pam = "grid.pam";
        if (file.starts_with("lossless_vec_2_")) pam = "peak.pam";
        if (file == "lossless_color_transform.webp") pam = "lossless_color_transform.pam";
        if (!pam.empty()) return ReadPam(dir / pam, out);
        const auto md5 = pamMd5.find(file);
        // False means that there is no reference to compare with, not that the file is bad.
        // Callers choose whether that is a failure or a reason to move on.
        if (md5 == pamMd5.end() || !fs::exists("/usr/bin/dwebp")) return false;
        const fs::path tmp = fs::path(PW_BINARY_DIR) / ("webp_ref_" + file + ".pam");
        const std::string cmd =
            "/usr/bin/dwebp -quiet -pam '" + (dir / file).string() + "' -o '" + tmp.string() + "'";
        if (std::system(cmd.c_str()) != 0) return false;
        // The MD5 is taken over the PAM file as written, header included. An installed decoder
        // whose output differs from the list is thus not accepted as a reference.
        const bool ok = ReadPam(tmp, out) && testmd5::Hex(ReadFile(tmp)) == md5->second;
        fs::remove(tmp);
        return ok;
    }
};

const Corpus& TheCorpus() {
    // Built on first use and then shared, so the directory is scanned and the list read once per
    // run.
    static const Corpus c;
    return c;
}

TEST(WebpConformance, EveryLosslessFileGivesTheReferencePixels) {
    const Corpus& c = TheCorpus();
    if (c.files.empty()) GTEST_SKIP() << "no WebP conformance set beside the repository";
    int checked = 0;
    for (const std::string& file : c.files) {
        const Bytes data = ReadFile(c.dir / file);
        auto info = webp::ReadWebpInfo(data);
        // Lossy files and files whose header cannot be read are passed over here; the count at the
        // end keeps a reader that refuses too much from passing unseen.
        if (!info || !info->lossless) continue;
        SCOPED_TRACE(file);
        const Decoded d = Decode(data);
        ASSERT_EQ(d.error, webp::Error::None) << webp::ErrorName(d.error) << ": " << d.inner;
        const auto md5 = c.pamMd5.find(file);
        // Opaque pictures need no external decoder, only the list. With transparency the
        // premultiplied pixels differ from the reference's straight ones, so its pixels are needed
        // and are premultiplied first.
        if (Opaque(d.picture) && md5 != c.pamMd5.end()) {
            // Opaque pixels are the reference's own, so its MD5 applies.
            EXPECT_EQ(testmd5::Hex(PamFile(d.picture)), md5->second);
        } else {
            Rgba ref;
            ASSERT_TRUE(c.Reference(file, ref)) << "no reference picture";
            ASSERT_EQ(ref.width, d.picture.width);
            ASSERT_EQ(ref.height, d.picture.height);
            // The vectors are compared inside EXPECT_TRUE so that a mismatch does not print whole
            // pictures.
            EXPECT_TRUE(Premultiplied(ref).px == d.picture.px);
        }
        ++checked;
    }
    // A floor on the count: without it the test would also pass if each file were skipped in the
    // loop.
    EXPECT_GE(checked, 40);
}

// The chunks of a file: name and data, top level and inside `ANMF`.
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& file) {
    std::vector<std::pair<std::string, Bytes>> out;
    // The walk starts after the 12 bytes of "RIFF", the size and "WEBP". A file too short for one
    // chunk header gives an empty list.
    for (std::size_t pos = 12; pos + 8 <= file.size();) {
        std::uint32_t size;
        std::memcpy(&size, &file[pos + 4], 4);
        // Written as a subtraction so that a huge size cannot wrap the sum; the loop condition has
        // already shown that pos + 8 is within the file. A chunk running past the end stops the
        // walk, and the chunks before it are kept.
        if (size > file.size() - pos - 8) break;
        out.emplace_back(std::string(file.begin() + pos, file.begin() + pos + 4),
                         Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + size));
        // Chunks are padded to an even length and the pad is not part of the size: 5 bytes of data
        // move the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return out;
}

TEST(WebpConformance, EveryAlphaChunkGivesTheReferenceAlpha) {
    const Corpus& c = TheCorpus();
    if (c.files.empty()) GTEST_SKIP() << "no WebP conformance set beside the repository";
    if (!fs::exists("/usr/bin/dwebp")) GTEST_SKIP() << "no dwebp for the reference alpha";
    int checked = 0;
    for (const std::string& file : c.files) {
        const Bytes data = ReadFile(c.dir / file);
        auto info = webp::ReadWebpInfo(data);
        if (!info || info->lossless) continue;
        for (const auto& [id, chunk] : Chunks(data)) {
            if (id != "ALPH") continue;
            SCOPED_TRACE(file);
            // One byte per pixel, sized from the picture's header, because an alpha chunk carries
            // no size of its own.
            Bytes plane(std::size_t{info->width} * info->height);
            webp::Detail detail;
            ASSERT_EQ(
                webp::detail::DecodeAlpha(chunk, info->width, info->height, plane, {}, &detail),
                webp::Error::None);
            Rgba ref;
            ASSERT_TRUE(c.Reference(file, ref));
            Bytes refAlpha;
            for (std::size_t i = 3; i < ref.px.size(); i += 4) refAlpha.push_back(ref.px[i]);
            // Premultiplying leaves alpha alone, so the plane is compared with the reference bytes
            // as they are, with no tolerance.
            EXPECT_TRUE(refAlpha == plane);
            ++checked;
            // Only the first alpha chunk of a file is compared, and the file counts once.
            break;
        }
    }
    EXPECT_GE(checked, 10);
}

TEST(WebpConformance, LossyFilesWithinOneOfTheReference) {
    const Corpus& c = TheCorpus();
    if (c.files.empty()) GTEST_SKIP() << "no WebP conformance set beside the repository";
    if (!fs::exists("/usr/bin/dwebp")) GTEST_SKIP() << "no dwebp for the reference pixels";
    int checked = 0;
    for (const std::string& file : c.files) {
        const Bytes data = ReadFile(c.dir / file);
        auto info = webp::ReadWebpInfo(data);
        SCOPED_TRACE(file);
        ASSERT_TRUE(info) << webp::ErrorName(info.error());
        if (info->lossless) continue;
        const Decoded d = Decode(data);
        // A build without the lossy decoder refuses the first lossy file with this error, and the
        // test is skipped. Once a file has been compared, the same error is a failure, because the
        // decoder is then known to be there.
        if (checked == 0 && d.error == webp::Error::Lossy) {
            GTEST_SKIP() << "the lossy decoder refuses the first file: " << d.inner;
        }
        ASSERT_EQ(d.error, webp::Error::None) << webp::ErrorName(d.error) << ": " << d.inner;
        Rgba ref;
        if (!c.Reference(file, ref)) continue;  // bryce.webp: no reference
        // The tolerance applies to premultiplied values on both sides, as that is the form the
        // decoder returns.
        ref = Premultiplied(ref);
        ASSERT_EQ(ref.px.size(), d.picture.px.size());
        int worst = 0;
        for (std::size_t i = 0; i < ref.px.size(); ++i) {
            // The bytes are promoted to int before the subtraction, so the difference can be
            // negative and abs sees its true size.
            worst = std::max(worst, std::abs(ref.px[i] - d.picture.px[i]));
        }
        EXPECT_LE(worst, 1);
        ++checked;
    }
}

// Lossless streams written bit by bit, least significant bit first.
class BitWriter {
   public:
    void Put(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i, ++used_) {
            // A new zero byte is started whenever the bit count reaches a multiple of 8. Bits
            // never written stay 0, so the last byte is padded with zeros.
            if (used_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>(((v >> i) & 1) << (used_ % 8));
        }
    }
    void Header(std::uint32_t w, std::uint32_t h, bool alpha = false, std::uint32_t version = 0) {
        // The header is 8 + 14 + 14 + 1 + 3 = 40 bits, exactly 5 bytes. Sizes are stored minus
        // one, so 14 bits cover 1 to 16384. A 4 x 3 image with alpha gives 2F 03 80 00 10.
        Put(0x2F, 8);
        Put(w - 1, 14);
        Put(h - 1, 14);
        Put(alpha, 1);
        Put(version, 3);
    }
    // A code of one or two symbols of at most 8 bits.
    void Simple(std::uint32_t a, int b = -1) {
        // The first bit chooses the simple form, the second tells whether there are two symbols,
        // the third whether the first symbol takes 8 bits or 1. A second symbol always takes 8.
        // With a single symbol the code has length zero, so using it later costs no bits in the
        // stream; with two, bit 0 stands for the smaller symbol and bit 1 for the larger.
        Put(1, 1);
        Put(b >= 0, 1);
        Put(a > 1, 1);
        Put(a, a > 1 ? 8 : 1);
        if (b >= 0) Put(static_cast<std::uint32_t>(b), 8);
    }
    // A code of two symbols a < b, one bit each, spelled out as lengths
    // (for symbols beyond 255); the gaps of zeros must be 0 or at least 11.
    void Pair(std::uint32_t a, std::uint32_t b) {
        std::vector<std::pair<int, std::uint32_t>> tokens;  // 1: a length of 1, 18: zeros
        auto zeros = [&](std::uint32_t n) {
            while (n > 0) {
                // One token of symbol 18 covers 11 to 138 zeros, so a split must not leave fewer
                // than 11. For 255 zeros the runs are 138 and 117; for 145, taking 138 would leave
                // 7, so 134 are taken and 11 remain.
                const std::uint32_t take = n > 138 ? (n - 138 >= 11 ? 138 : n - 11) : n;
                tokens.emplace_back(18, take);
                n -= take;
            }
        };
        zeros(a);
        tokens.emplace_back(1, 0);
        zeros(b - a - 1);
        tokens.emplace_back(1, 0);
        Put(0, 1);
        Put(0, 4);  // four code-length code lengths: symbols 17, 18, 0, 1
        // Symbols 18 and 1 get length 1 and the other two none. Codes are given out in symbol
        // order, so a length of 1 is written as bit 0 and a run of zeros as bit 1, which the loop
        // below relies on.
        for (std::uint32_t len : {0u, 1u, 0u, 1u}) Put(len, 3);
        Put(1, 1);  // the number of lengths coded follows, in 4 bits
        // The width of the count is 2 + 2 * 1 = 4 bits.
        Put(1, 3);
        // The count is stored minus 2. Pair(0, 256) has the tokens 1, zeros 138, zeros 117, 1, so
        // 2 is written. Reading stops after the last token, and symbols beyond b need no lengths.
        Put(static_cast<std::uint32_t>(tokens.size()) - 2, 4);
        for (const auto& [sym, run] : tokens) {
            if (sym == 1) {
                Put(0, 1);
            } else {
                Put(1, 1);
                // Seven bits hold 0 to 127, which stands for 11 to 138 zeros.
                Put(run - 11, 7);
            }
        }
    }
    // Returned by reference, so that begin() and end() taken from two separate calls belong to the
    // same vector.
    const Bytes& bytes() const { return bytes_; }

   private:
    Bytes bytes_;
    int used_ = 0;
};

// A w x h lossless image of literals: green chosen per pixel between g0
// and g1 by `pick`, the other channels fixed.
Bytes LiteralImage(std::uint32_t w, std::uint32_t h, std::uint32_t argb0, std::uint32_t g1,
                   const std::vector<int>& pick) {
    BitWriter b;
    b.Header(w, h, (argb0 >> 24) != 255);
    b.Put(0, 1);  // no transform
    b.Put(0, 1);  // no colour cache
    b.Put(0, 1);  // no meta codes
    const std::uint32_t g0 = (argb0 >> 8) & 0xFF;
    // The five codes must come in the order green, red, blue, alpha, distance. Only green has two
    // symbols, so each pixel takes a single bit.
    b.Simple(g0, static_cast<int>(g1));
    b.Simple((argb0 >> 16) & 0xFF);
    b.Simple(argb0 & 0xFF);
    b.Simple(argb0 >> 24);
    // The distance code has to be present even though the image contains no copies.
    b.Simple(0);
    // The picks repeat when there are fewer than pixels. Bit 0 gives the smaller of the two
    // greens, so pick 0 means g0 only where g0 is below g1.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) b.Put(pick[i % pick.size()], 1);
    return b.bytes();
}

Bytes Chunk(const char* id, const Bytes& data) {
    Bytes c(id, id + 4);
    // The size is that of the data alone; the pad byte added below for odd lengths is not counted.
    Put32(c, static_cast<std::uint32_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    if (data.size() & 1) c.push_back(0);
    return c;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'E', 'B', 'P'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes f{'R', 'I', 'F', 'F'};
    // The size counts "WEBP" and the padded chunks but not the first 8 bytes, so it is the file
    // length minus 8.
    Put32(f, static_cast<std::uint32_t>(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// The normal payload is 4 bytes of flags and reserved space and two 24-bit sides stored minus one,
// 10 bytes in all. Passing a size of 9 cuts off the last byte of the height, while the chunk
// around it stays well formed.
Bytes Vp8x(std::uint8_t flags, std::uint32_t w, std::uint32_t h, std::size_t size = 10) {
    Bytes d{flags, 0, 0, 0};
    Put24(d, w - 1);
    Put24(d, h - 1);
    d.resize(size, 0);
    return Chunk("VP8X", d);
}

Bytes Anmf(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
           const std::vector<Bytes>& inner) {
    Bytes d;
    // Offsets are stored halved, so x and y must be even: a frame at 2, 4 is written as 1, 2.
    Put24(d, x / 2);
    Put24(d, y / 2);
    Put24(d, w - 1);
    Put24(d, h - 1);
    // The duration. With the flag byte after it the frame header is 5 * 3 + 1 = 16 bytes, and the
    // frame's own chunks follow at once.
    Put24(d, 100);
    d.push_back(0);
    for (const Bytes& c : inner) d.insert(d.end(), c.begin(), c.end());
    return Chunk("ANMF", d);
}

// 0xAARRGGBB pixels as premultiplied RGBA bytes.
Bytes PremultipliedRgba(const std::vector<std::uint32_t>& argb) {
    // Only the pixels are filled in; the width and height stay 0, as Premultiplied does not look
    // at them.
    Rgba p;
    for (std::uint32_t v : argb) {
        p.px.insert(p.px.end(),
                    {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
    }
    return Premultiplied(p).px;
}

// The stream takes 111 bits: 40 of header, 3 flags, 56 for the five codes and 12 for the pixels.
// That makes 14 bytes, an even length without a pad byte, and the tests that cut or patch it build
// on these sizes.
const Bytes kImage = LiteralImage(4, 3, 0x80402010, 0x90, {0, 1, 1});
std::vector<std::uint32_t> ImagePixels() {
    std::vector<std::uint32_t> px;
    // Must follow the pick pattern 0, 1, 1 of kImage. The pattern runs on across rows of 4, so
    // each row starts at a different point in it.
    for (int i = 0; i < 12; ++i) px.push_back(i % 3 == 0 ? 0x80402010 : 0x80409010);
    return px;
}

// Files of the set with one of their chunks cut short at many points and
// the sizes made to fit: a lossless image is then refused as cut, an alpha
// chunk as unreadable; a lossy image may still decode from what is left
// (its partitions read zeros past their end), but never reads outside it.
TEST(WebpConformance, CutChunksAreRefusedByName) {
    const Corpus& c = TheCorpus();
    if (c.files.empty()) GTEST_SKIP() << "no WebP conformance set beside the repository";
    const struct {
        const char* file;
        const char* chunk;
        webp::Error error;  // None: a picture or any named error
        const char* inner;
    } cases[] = {
        {"dual_transform.webp", "VP8L", webp::Error::Lossless, "lossless WebP stream cut short"},
        {"lossless_vec_2_13.webp", "VP8L", webp::Error::Lossless, "lossless WebP stream cut short"},
        {"alpha_color_cache.webp", "ALPH", webp::Error::BadAlpha, nullptr},
        {"lossy_alpha1.webp", "ALPH", webp::Error::BadAlpha, nullptr},
        {"lossy_alpha1.webp", "VP8 ", webp::Error::None, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + k.chunk);
        const auto chunks = Chunks(ReadFile(c.dir / k.file));
        const auto target = std::find_if(chunks.begin(), chunks.end(),
                                         [&](const auto& ch) { return ch.first == k.chunk; });
        ASSERT_NE(target, chunks.end());
        const std::size_t size = target->second.size();
        // About 40 cuts spread over the chunk, or each length when it is shorter than 80 bytes.
        // The start is 0, an empty chunk, and the full length is left out.
        for (std::size_t n = 0; n < size; n += std::max<std::size_t>(1, size / 40)) {
            std::vector<Bytes> rebuilt;
            for (const auto& [id, data] : chunks) {
                const Bytes kept = id == k.chunk ? Bytes(data.begin(), data.begin() + n) : data;
                // Chunk writes the size and padding anew, so the container stays consistent and
                // the cut is met by the decoder of that chunk and not by the container checks.
                rebuilt.push_back(Chunk(id.c_str(), kept));
            }
            const Decoded d = Decode(Riff(rebuilt));
            if (k.error == webp::Error::None) {
                // Any outcome is allowed, but the value must be one that ErrorName knows.
                EXPECT_STRNE(webp::ErrorName(d.error), "unknown error") << n;
                continue;
            }
            EXPECT_EQ(d.error, k.error) << n;
            // Below 5 bytes the lossless header itself is incomplete, so the exact message is only
            // asked for from there on.
            if (k.inner != nullptr && n >= 5) {
                EXPECT_EQ(d.inner, k.inner) << n;
            }
        }
    }
}

TEST(WebpContainer, SimpleAndExtendedFormsGiveTheSamePicture) {
    const Bytes expected = PremultipliedRgba(ImagePixels());
    // Seven bytes of 1 and five bytes of 2. Both lengths are odd, so the reader must step over the
    // pad bytes to find the image.
    const Bytes icc(7, 1), exif(5, 2);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"simple", Riff({Chunk("VP8L", kImage)})},
        {"extended", Riff({Vp8x(0x10, 4, 3), Chunk("VP8L", kImage)})},
        {"metadata and unknown chunks around it",
         Riff({Vp8x(0x2C, 4, 3), Chunk("ICCP", icc), Chunk("ABCD", exif), Chunk("VP8L", kImage),
               Chunk("EXIF", exif), Chunk("XMP ", icc)})},
        {"bytes after the RIFF size",
         [] {
             Bytes f = Riff({Chunk("VP8L", kImage)});
             // Added after Riff has written its size, so these 9 bytes lie outside the container
             // and must not disturb the picture.
             f.insert(f.end(), 9, 0xEE);
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(c.file);
        ASSERT_EQ(d.error, webp::Error::None) << webp::ErrorName(d.error) << " " << d.inner;
        EXPECT_EQ(d.info.width, 4u);
        EXPECT_EQ(d.info.height, 3u);
        EXPECT_TRUE(d.info.lossless);
        EXPECT_TRUE(d.info.alpha);
        EXPECT_FALSE(d.info.animated);
        EXPECT_TRUE(d.picture.px == expected);
    }
}

TEST(WebpContainer, AnAnimationShowsItsFirstFrameOnATransparentCanvas) {
    const Bytes anim{0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // a white background: only a hint
    // The first frame covers x 2 to 5 and y 4 to 6 of the 10 x 8 canvas. The second is opaque
    // white at the top left and does not overlap it, so if it were drawn as well, pixels expected
    // to be zero would turn white.
    const Bytes file =
        Riff({Vp8x(0x12, 10, 8), Chunk("ANIM", anim), Anmf(2, 4, 4, 3, {Chunk("VP8L", kImage)}),
              Anmf(0, 0, 4, 3, {Chunk("VP8L", LiteralImage(4, 3, ~0u, 0, {1}))})});
    const Decoded d = Decode(file);
    ASSERT_EQ(d.error, webp::Error::None) << webp::ErrorName(d.error);
    EXPECT_TRUE(d.info.animated);
    EXPECT_TRUE(d.info.alpha);
    const Bytes frame = PremultipliedRgba(ImagePixels());
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 4 && y < 7;
            const std::uint8_t* got = &d.picture.px[(y * 10 + x) * 4];
            // Canvas coordinates are shifted by the frame's offset to find the pixel in the 4-wide
            // frame: canvas 3, 5 is frame pixel 1, 1, index 5. Outside it all four bytes must be
            // 0, although Decode filled the buffer with 0xCD.
            const Bytes want = inside ? Bytes(frame.begin() + ((y - 4) * 4 + (x - 2)) * 4,
                                              frame.begin() + ((y - 4) * 4 + (x - 2)) * 4 + 4)
                                      : Bytes(4, 0);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got)) << x << "," << y;
        }
    }
}

TEST(WebpContainer, DamagedAndOverLimitFilesAreRefusedByName) {
    using E = webp::Error;
    const Bytes vp8l = Chunk("VP8L", kImage);
    const Bytes bigLossless = [] {
        BitWriter b;
        // The header alone is enough: 16384 x 16384 is 2^28 pixels, and the size must be refused
        // before the missing pixel data is noticed.
        b.Header(16384, 16384);
        return Chunk("VP8L", b.bytes());
    }();
    codec::Limits narrow;
    narrow.maxWidth = 3;
    codec::Limits tight;
    // The 4 x 3 picture needs 48 bytes at four per pixel, so 40 is too little.
    tight.maxAllocBytes = 40;
    // Each row breaks one rule, and the neighbouring canvas rows show where one error gives way to
    // the next. 65536 x 65536 is 2^32 pixels, more than the format allows, so the extended header
    // is bad. 60000 x 60000 is 3,600,000,000, which the format allows, so the pixel limit refuses
    // it.
    const struct {
        const char* what;
        Bytes file;
        E error;
        codec::Limits limits = {};
    } cases[] = {
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, E::NotWebp},
        {"RIFF but not WEBP", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
         E::NotWebp},
        {"RIFF size beyond the file",
         [&] {
             Bytes f = Riff({vp8l});
             // Raises the low byte of the RIFF size from 26 to 28 while the file still ends after
             // 8 + 26 bytes.
             f[4] += 2;
             return f;
         }(),
         E::Truncated},
        {"RIFF size below its own fourcc",
         Bytes{'R', 'I', 'F', 'F', 2, 0, 0, 0, 'W', 'E', 'B', 'P'}, E::Truncated},
        {"no chunk", Riff({}), E::NoImage},
        {"half a chunk header",
         [] {
             Bytes f = Riff({});
             f.insert(f.end(), {'V', 'P', '8'});
             // The RIFF size grows with the three added bytes, so it is the chunk header that is
             // incomplete and not the file.
             f[4] += 3;
             return f;
         }(),
         E::Truncated},
        {"chunk size beyond the RIFF size",
         [&] {
             Bytes f = Riff({vp8l});
             // Byte 16 is the low byte of the first chunk's size. It becomes 15 while the
             // container ends after 14 bytes of data.
             f[16] += 1;
             return f;
         }(),
         E::BadChunkSize},
        {"a first chunk that is no image", Riff({Chunk("ICCP", Bytes(4)), vp8l}), E::NoImage},
        {"extended header too short", Riff({Vp8x(0, 4, 3, 9), vp8l}), E::BadVp8x},
        {"extended header without an image", Riff({Vp8x(0, 4, 3), Chunk("EXIF", Bytes(3))}),
         E::NoImage},
        {"canvas unlike the image", Riff({Vp8x(0, 5, 3), vp8l}), E::BadVp8x},
        {"canvas of 2^24 x 2^24", Riff({Vp8x(0, 1u << 24, 1u << 24), vp8l}), E::BadVp8x},
        {"canvas of 2^32 pixels", Riff({Vp8x(0, 65536, 65536), vp8l}), E::BadVp8x},
        {"canvas beyond the pixel limit", Riff({Vp8x(0, 60000, 60000), vp8l}), E::TooLarge},
        {"image beyond the pixel limit", Riff({bigLossless}), E::TooLarge},
        {"image beyond the caller's width", Riff({vp8l}), E::TooLarge, narrow},
        {"image beyond the caller's memory", Riff({vp8l}), E::MemoryLimit, tight},
        {"lossless signature wrong",
         [&] {
             Bytes d = kImage;
             d[0] = 0x2E;
             return Riff({Chunk("VP8L", d)});
         }(),
         E::Lossless},
        {"lossless version 1",
         Riff({Chunk("VP8L",
                     [] {
                         BitWriter b;
                         b.Header(4, 3, false, 1);
                         return b.bytes();
                     }())}),
         E::Lossless},
        {"lossless stream cut", Riff({Chunk("VP8L", Bytes(kImage.begin(), kImage.end() - 1))}),
         E::Lossless},
        {"empty alpha chunk", Riff({Vp8x(0x10, 4, 3), Chunk("ALPH", {}), vp8l}), E::BadAlpha},
        {"animation without frames", Riff({Vp8x(0x02, 4, 3), Chunk("ANIM", Bytes(6))}), E::NoImage},
        {"frame header short", Riff({Vp8x(0x02, 4, 3), Chunk("ANMF", Bytes(15))}), E::BadAnimation},
        {"frame beyond the canvas", Riff({Vp8x(0x02, 5, 3), Anmf(2, 0, 4, 3, {vp8l})}),
         E::BadAnimation},
        {"frame size unlike its image", Riff({Vp8x(0x02, 5, 3), Anmf(0, 0, 5, 3, {vp8l})}),
         E::BadAnimation},
        {"frame without an image", Riff({Vp8x(0x02, 5, 3), Anmf(0, 0, 4, 3, {})}), E::NoImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(c.file, c.limits);
        EXPECT_EQ(d.error, c.error) << webp::ErrorName(d.error) << " " << d.inner;
        // The helper must be true for exactly the two errors that a limit can cause, and it is
        // checked against each row, the damaged files included.
        EXPECT_EQ(webp::IsOverLimit(d.error), c.error == E::TooLarge || c.error == E::MemoryLimit);
    }
}

// Every cut of a file fails by name: as it is (the RIFF size then runs
// past the data), and with the sizes patched to the cut, which reaches the
// lossless decoder's own checks.
TEST(WebpContainer, EveryCutIsRefused) {
    const Bytes whole = Riff({Vp8x(0x10, 4, 3), Chunk("ICCP", Bytes(6, 7)), Chunk("VP8L", kImage)});
    // The offset of the image payload, counted from the end of the file: 66 - 14 = 52. The 4 bytes
    // before it are the size of its chunk.
    const std::size_t image = whole.size() - kImage.size() - (kImage.size() & 1);
    for (std::size_t n = 0; n < image + kImage.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(Decode(cut).error, webp::Error::None);
        // Cuts before the image payload are tried only with the old sizes; the patch below needs
        // the image's chunk header to be complete.
        if (n < image) continue;
        // Both sizes are set to what is left: n - 8 for the container and n - image for the chunk.
        // Either one left alone would be refused before the lossless decoder ran. At n = image the
        // chunk is empty, and that must also be reported as cut short.
        util::PatchLE(cut, 4, static_cast<std::uint32_t>(n - 8), 4);
        util::PatchLE(cut, image - 4, static_cast<std::uint32_t>(n - image), 4);
        const Decoded d = Decode(cut);
        EXPECT_EQ(d.error, webp::Error::Lossless);
        EXPECT_EQ(d.inner, vp8l::ErrorName(vp8l::Error::Truncated));
    }
}

// Every byte of a small file turned over: a named error or a picture, and
// never a read outside the data (the sanitizer build watches).
TEST(WebpContainer, FlippedBytesNeverCrash) {
    const Bytes whole = Riff({Vp8x(0x10, 4, 3), Chunk("VP8L", kImage)});
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // The lowest bit, the highest bit and all bits at once: small changes to sizes and flags
        // as well as large ones.
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes f = whole;
            f[i] ^= mask;
            const Decoded d = Decode(f);
            EXPECT_STRNE(webp::ErrorName(d.error), "unknown error");
        }
    }
}

// Lossless streams made bit by bit, each breaking one rule.
TEST(WebpLossless, MalformedStreamsAreRefusedByName) {
    using E = vp8l::Error;
    auto stream = [](auto&& body) {
        BitWriter b;
        b.Header(2, 1);
        body(b);
        // The 32 zero bits after the body keep the decoder from running out of data before it
        // reaches the broken rule, which would report a cut stream instead.
        b.Put(0, 32);
        return b.bytes();
    };
    const struct {
        const char* what;
        Bytes payload;
        E error;
    } cases[] = {
        {"subtract-green twice",
         stream([](BitWriter& b) { b.Put(1, 1), b.Put(2, 2), b.Put(1, 1), b.Put(2, 2); }),
         E::BadTransform},
        {"colour cache of 12 bits",
         stream([](BitWriter& b) { b.Put(0, 1), b.Put(1, 1), b.Put(12, 4); }), E::BadColorCache},
        {"colour cache of 0 bits",
         stream([](BitWriter& b) { b.Put(0, 1), b.Put(1, 1), b.Put(0, 4); }), E::BadColorCache},
        {"simple code symbol beyond the alphabet", stream([](BitWriter& b) {
             b.Put(0, 3);
             b.Simple(0), b.Simple(0), b.Simple(0), b.Simple(0);
             b.Simple(200);  // distance codes: 40
         }),
         E::BadPrefixCode},
        {"incomplete code-length code", stream([](BitWriter& b) {
             b.Put(0, 3);
             b.Put(0, 1), b.Put(0, 4);
             // The lengths belong to symbols 17, 18, 0 and 1. Symbol 18 with two bits and symbol 1
             // with one bit fill 1/4 + 1/2 of the code space, so some bit patterns would mean
             // nothing.
             for (std::uint32_t len : {0u, 2u, 0u, 1u}) b.Put(len, 3);
         }),
         E::BadPrefixCode},
        {"reference before the first pixel", stream([](BitWriter& b) {
             b.Put(0, 3);
             // Symbols from 256 up are copy lengths: 256 copies one pixel, 257 two.
             b.Pair(0, 256);
             // The single distance symbol 1 means distance code 2, the pixel to the left. It takes
             // no bits in the data, so one bit is enough to ask for a copy.
             b.Simple(0), b.Simple(0), b.Simple(0), b.Simple(1);
             b.Put(1, 1);  // a copy of one pixel at distance 1, at pixel 0
         }),
         E::BadDistance},
        {"copy beyond the last pixel", stream([](BitWriter& b) {
             b.Put(0, 3);
             b.Pair(0, 257);
             b.Simple(0), b.Simple(0), b.Simple(0), b.Simple(1);
             b.Put(0, 1);  // a literal
             b.Put(1, 1);  // then a copy of two pixels where one is left
         }),
         E::BadLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto info = vp8l::ReadInfo(c.payload);
        // The 5-byte header is valid in each row, so reading it must succeed and the error has to
        // come from Decode.
        ASSERT_TRUE(info);
        Bytes px(std::size_t{info->width} * info->height * 4);
        const E e =
            vp8l::Decode(c.payload, *info, {px.data(), px.size(), info->width, info->height});
        EXPECT_EQ(e, c.error) << vp8l::ErrorName(e);
    }
}

// A copy shorter than its distance, and one that overlaps what it copies,
// both repeat the pixels before them.
TEST(WebpLossless, CopiesRepeatEarlierPixels) {
    BitWriter b;
    b.Header(6, 1);
    b.Put(0, 3);
    b.Pair(0, 257);  // green: a literal 0 or a copy of two pixels
    b.Simple(1, 9), b.Simple(3), b.Simple(255);
    b.Simple(1, 4);            // distance symbols: code 2 (one back), codes 5-6 (6: two back)
    b.Put(0, 1), b.Put(0, 1);  // 0xFF010003
    b.Put(0, 1), b.Put(1, 1);  // 0xFF090003
    // The bits are, in order, the copy symbol in green, distance symbol 4, and that symbol's one
    // extra bit, which picks code 6 over code 5.
    b.Put(1, 1), b.Put(1, 1), b.Put(1, 1);  // two pixels two back: both literals again
    // Distance symbol 1 has no extra bits, so two bits are enough. The second pixel copied is the
    // first one just written.
    b.Put(1, 1), b.Put(0, 1);               // two pixels one back: the last one twice
    const Bytes payload = b.bytes();
    auto info = vp8l::ReadInfo(payload);
    ASSERT_TRUE(info);
    Bytes px(6 * 4);
    ASSERT_EQ(vp8l::Decode(payload, *info, {px.data(), px.size(), 6, 1}), vp8l::Error::None);
    const std::uint32_t want[6] = {0xFF010003, 0xFF090003, 0xFF010003,
                                   0xFF090003, 0xFF090003, 0xFF090003};
    for (int i = 0; i < 6; ++i) {
        std::uint32_t got;
        // The buffer holds B, G, R, A, which a little-endian machine reads as one 0xAARRGGBB word.
        std::memcpy(&got, &px[i * 4], 4);
        EXPECT_EQ(got, want[i]) << i;
    }
}

// A copy four back and nine long reads pixels it has itself just written.
TEST(WebpLossless, ALongOverlappingCopyRepeatsItsPattern) {
    BitWriter b;
    b.Header(13, 1);
    b.Put(0, 3);
    b.Pair(0, 262);  // green: a literal 0 or a copy of 9 to 12 pixels
    b.Simple(1, 9), b.Simple(3, 5), b.Simple(255);
    b.Simple(8);  // distance code 17 + 3 bits: 24 is four to the left
    // Green 0 marks a literal; then one bit picks red 1 or 9 and one picks blue 3 or 5. The four
    // pixels all differ, so a copy from a wrong distance cannot pass.
    for (int lit = 0; lit < 4; ++lit) b.Put(0, 1), b.Put(lit & 1, 1), b.Put(lit >> 1, 1);
    // Length symbol 262 has two extra bits on a base of 9. Pixels 4 to 12 come from 0 to 8, and
    // sources 4 to 8 are written by the same copy, so moving all nine as one block would read
    // pixels not yet filled.
    b.Put(1, 1), b.Put(0, 2);  // nine pixels
    b.Put(7, 3);               // distance code 24
    const Bytes payload = b.bytes();
    auto info = vp8l::ReadInfo(payload);
    ASSERT_TRUE(info);
    Bytes px(13 * 4);
    ASSERT_EQ(vp8l::Decode(payload, *info, {px.data(), px.size(), 13, 1}), vp8l::Error::None);
    const std::uint32_t lits[4] = {0xFF010003, 0xFF090003, 0xFF010005, 0xFF090005};
    for (int i = 0; i < 13; ++i) {
        std::uint32_t got;
        std::memcpy(&got, &px[i * 4], 4);
        EXPECT_EQ(got, lits[i % 4]) << i;
    }
}

// The alpha chunk on its own: each filter undone on raw bytes (sums wrap,
// the gradient clamps both ways), a compressed plane, and the chunks that
// cannot be read.
TEST(WebpAlpha, FiltersAndMethodsGiveThePlane) {
    using E = webp::Error;
    // The first byte holds the method in its two lowest bits, 0 for raw, and the filter in the two
    // above. The plane follows as the stored differences, one byte per pixel.
    auto raw = [](int filter, Bytes plane) {
        plane.insert(plane.begin(), static_cast<std::uint8_t>(filter << 2));
        return plane;
    };
    const Bytes compressed = [] {
        BitWriter b;
        // A compressed plane starts without the 5-byte lossless header; the caller supplies the
        // width and height.
        b.Put(0, 3);  // no transform, colour cache or meta codes
        // The alpha values travel in the green channel. The other codes have one symbol each, so
        // the six pixels are six bits: 0 gives 7 and 1 gives 200.
        b.Simple(7, 200), b.Simple(0), b.Simple(0), b.Simple(255), b.Simple(0);
        for (int bit : {0, 1, 1, 0, 1, 0}) b.Put(bit, 1);
        Bytes chunk{0x01};  // compressed, no filter
        chunk.insert(chunk.end(), b.bytes().begin(), b.bytes().end());
        return chunk;
    }();
    // The top row is predicted from the left and the first column of later rows from above,
    // whichever filter is set. For the gradient row the fifth value is 50 + 30 - 10 = 70, plus the
    // stored 50 gives 120. In the clamped rows the prediction is 210 + 250 - 10 = 450, held at
    // 255, and 4 + 4 - 250, held at 0 before 9 is added.
    const struct {
        const char* what;
        Bytes chunk;
        std::uint32_t width, height;
        E error;
        Bytes plane;
    } cases[] = {
        {"none", raw(0, {10, 20, 30, 40, 50, 60}), 3, 2, E::None, {10, 20, 30, 40, 50, 60}},
        {"horizontal", raw(1, {10, 20, 30, 40, 50, 60}), 3, 2, E::None, {10, 30, 60, 50, 100, 160}},
        {"vertical", raw(2, {10, 20, 30, 40, 50, 60}), 3, 2, E::None, {10, 30, 60, 50, 80, 120}},
        {"gradient", raw(3, {10, 20, 30, 40, 50, 60}), 3, 2, E::None, {10, 30, 60, 50, 120, 210}},
        {"sums wrap", raw(1, {250, 10, 255, 1}), 2, 2, E::None, {250, 4, 249, 250}},
        {"gradient clamped above", raw(3, {10, 240, 200, 0}), 2, 2, E::None, {10, 250, 210, 255}},
        {"gradient clamped below", raw(3, {250, 10, 10, 9}), 2, 2, E::None, {250, 4, 4, 9}},
        {"level reduction hinted",
         [&] {
             Bytes c = raw(0, {1, 2});
             // Sets the bit that says the levels were reduced before coding. It must be accepted
             // and must not change the values.
             c[0] |= 0x10;
             return c;
         }(),
         2,
         1,
         E::None,
         {1, 2}},
        {"compressed", compressed, 3, 2, E::None, {7, 200, 200, 7, 200, 7}},
        {"compressed and cut",
         Bytes(compressed.begin(), compressed.end() - 1),
         3,
         2,
         E::BadAlpha,
         {}},
        {"raw and short", raw(0, {1, 2, 3}), 2, 2, E::BadAlpha, {}},
        {"unknown method", Bytes{0x02, 1, 2, 3, 4}, 2, 2, E::BadAlpha, {}},
        {"reserved bits", Bytes{0x40, 1, 2, 3, 4}, 2, 2, E::BadAlpha, {}},
        {"empty", Bytes{}, 2, 2, E::BadAlpha, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 0xEE so that bytes the decoder leaves unwritten do not pass as zeros.
        Bytes plane(std::size_t{c.width} * c.height, 0xEE);
        webp::Detail detail;
        EXPECT_EQ(webp::detail::DecodeAlpha(c.chunk, c.width, c.height, plane, {}, &detail),
                  c.error);
        // After an error the contents of the plane are not checked; only the error value counts.
        if (c.error == E::None) {
            EXPECT_TRUE(plane == c.plane);
        }
    }
}

// The vector code of the transforms against the plain one, on random rows
// through every predictor mode, random colour coefficients and palettes,
// at widths that leave the vector loops a tail.
TEST(WebpLossless, VectorTransformsMatchThePlainOnes) {
    using vp8l::detail::Transform;
    using vp8l::detail::TransformType;
    // The fixed seed gives the same rows in each run, so a failure can be repeated.
    std::mt19937 rng(31);
    auto word = [&] { return static_cast<std::uint32_t>(rng()); };
    for (std::uint32_t width : {1u, 3u, 4u, 17u, 38u}) {
        // The chains are: 0 subtract-green, predictor and colour; 1 the same without colour; 2
        // palette, predictor and colour.
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(testing::Message() << "width " << width << " chain " << kind);
            const std::uint32_t height = 9;
            std::vector<Transform> chain;
            auto blocks = [&](TransformType type, unsigned bits) {
                Transform t;
                t.type = type;
                t.width = width;
                t.bits = bits;
                // Blocks are 4 pixels wide here and the count is rounded up, so a partial block at
                // the edge has its own entry: width 17 gives 5 per row, height 9 gives 3 rows.
                t.blocksPerRow = (width + (1u << bits) - 1) >> bits;
                const std::uint32_t rows = (height + (1u << bits) - 1) >> bits;
                // The predictor mode sits in the green byte, hence the shift by 8. Only width 38
                // has enough blocks, 10 x 3 = 30, to reach all sixteen modes; width 17 has 15 and
                // stops at mode 14.
                for (std::uint32_t i = 0; i < t.blocksPerRow * rows; ++i) {
                    // Every mode, 14 and 15 included, across the blocks.
                    t.data.push_back(type == TransformType::Predictor ? (i % 16) << 8 : word());
                }
                // Prediction needs the row above, and each call below gets a fresh row, so the
                // earlier row has to be kept in the transform. It starts as zeros.
                if (type == TransformType::Predictor) t.prev.assign(width + 1, 0);
                return t;
            };
            if (kind == 2) {
                Transform palette;
                palette.type = TransformType::ColorIndexing;
                palette.width = width;
                // Widths 3, 1 and 38 give 1, 2 and 3 bits, so packings of 2, 4 and 8 pixels to a
                // byte are all covered.
                palette.bits = 1 + static_cast<unsigned>(width % 3);
                // Five colours, then zeros up to 256 entries, so an index beyond the palette finds
                // a transparent pixel and not the end of the table.
                for (int i = 0; i < 256; ++i) palette.data.push_back(i < 5 ? word() : 0);
                chain.push_back(palette);
            } else {
                Transform green;
                green.type = TransformType::SubtractGreen;
                green.width = width;
                chain.push_back(green);
            }
            chain.push_back(blocks(TransformType::Predictor, 2));
            if (kind != 1) chain.push_back(blocks(TransformType::Color, 2));
            // Copied before the first row, so that each of the two runs carries its own state from
            // row to row. Sharing one chain would let the first run change what the second one
            // sees.
            std::vector<Transform> plain = chain;
            // The rows must go in order from 0, as the predictor builds on the row decoded before.
            for (std::uint32_t y = 0; y < height; ++y) {
                std::vector<std::uint32_t> a(width);
                for (auto& v : a) v = word();
                std::vector<std::uint32_t> b = a;
                // The last argument selects the plain code when true. Both calls get the same
                // input words and must agree in each bit.
                vp8l::detail::InverseTransformsRow(chain, y, a.data(), false);
                vp8l::detail::InverseTransformsRow(plain, y, b.data(), true);
                ASSERT_TRUE(a == b) << "row " << y;
            }
        }
    }
}

}  // namespace
