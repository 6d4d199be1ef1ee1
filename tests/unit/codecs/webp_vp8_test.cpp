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

#include <unistd.h>

#include "imaging/codecs/webp_vp8.h"
#include "imaging/codecs/webp_vp8_internal.h"
#include "tests/unit/codecs/md5.h"
#include "tests/unit/codecs/test_paths.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A path that cannot be opened gives no bytes rather than an error. FindChunks then turns the
// empty file down, and ReferenceRgba finds no header in it.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes with the lowest first; the caller must make sure that at + 3 is inside b. The
// top byte is widened to unsigned before its shift, since a value of 0x80 or more shifted by 24
// would not fit a signed int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The chunks of a WebP file, found by the plain RIFF walk (the container's
// own checks belong to its reader).
struct Chunks {
    // Views into the file's bytes, not copies, so the Bytes given to FindChunks must outlive them.
    // An empty span means that no such chunk was found.
    std::span<const std::uint8_t> vp8, alph;
};

// True when the file holds a "VP8 " chunk with at least one byte of data; a file without one is no
// error here, just nothing to test. When a chunk type comes twice, the later one wins.
bool FindChunks(const Bytes& file, Chunks& c) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WEBP", 4) != 0) {
        return false;
    }
    std::size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const std::uint32_t len = Le32(file, pos + 4);
        // A chunk that claims more than the file holds becomes a shorter span. The subtraction
        // cannot wrap, as the loop condition leaves at least 8 bytes after pos.
        const std::size_t avail = std::min<std::size_t>(len, file.size() - pos - 8);
        std::span<const std::uint8_t> data(file.data() + pos + 8, avail);
        if (std::memcmp(&file[pos], "VP8 ", 4) == 0) c.vp8 = data;
        if (std::memcmp(&file[pos], "ALPH", 4) == 0) c.alph = data;
        // Steps by the stated length, not the shortened one, so a chunk that runs past the end
        // also ends the walk. RIFF pads odd chunks to an even length: a length of 5 moves pos by 8
        // + 5 + 1 = 14.
        pos += 8 + static_cast<std::size_t>(len) + (len & 1);
    }
    return !c.vp8.empty();
}

// Maps a picture's name to its digest, from lines of digest then name. If the list cannot be read
// the map is empty, which the conformance test asserts against before it starts.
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
    // Chroma sizes round up, so an odd last column or row still has its chroma sample. A 31 x 13
    // picture has cw 16 and ch 7: the header says 32 x 20, or 32 x 33 with an alpha plane. The
    // header is part of what is digested, so it must match to the byte.
    const std::uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    const std::string header = "P5\n" + std::to_string(2 * cw) + " " +
                               std::to_string(h + ch + (alpha.empty() ? 0 : h)) + "\n255\n";
    Bytes out(header.begin(), header.end());
    for (std::uint32_t y = 0; y < h; ++y) {
        out.insert(out.end(), p.y.begin() + y * w, p.y.begin() + (y + 1) * w);
        // The planes are packed without row padding, so a Y row is widened here to 2 * cw. That
        // adds one zero byte when w is odd and nothing when it is even.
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

// Runs dwebp into a temporary PAM file and returns what follows its header. A failed run, a
// missing header end or an unexpected size all give an empty result, which callers take as "no
// reference". The process id in the name keeps test processes running side by side from sharing a
// file.
Bytes ReferenceRgba(const std::string& file, std::uint32_t w, std::uint32_t h) {
    const std::string out =
        (fs::temp_directory_path() /
         ("vp8_ref_" + std::to_string(::getpid()) + "_" + fs::path(file).stem().string() + ".pam"))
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
    // After this check a non-empty result holds exactly w * h pixels of four bytes, so callers
    // index it without checks of their own.
    if (rgba.size() != static_cast<std::size_t>(w) * h * 4) return {};
    return rgba;
}

// Tallies for the summary line. They count decodes, not files: a picture decoded on both paths
// adds two to planesChecked. pixelsExact counts pictures with no difference at all, pixelsOff
// those with a difference above 1.
struct Result {
    int planesChecked = 0, planesWrong = 0, pixelsChecked = 0, pixelsOff = 0, pixelsExact = 0;
};

}  // namespace

// Walks the corpus and decodes each lossy picture twice, once per path. The planes are compared by
// digest and the finished pixels with dwebp's output. Most checks are EXPECTs followed by a
// continue, so one bad picture does not hide the results of the others.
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
        EXPECT_TRUE(info.ok()) << vp8::ErrorName(info.error());
        if (!info.ok()) continue;
        const std::uint32_t w = info->width, h = info->height;
        Bytes ref;
        if (HaveDwebp()) ref = ReferenceRgba(path, w, h);
        Bytes alpha;
        if (!c.alph.empty()) {
            // The listed digest of a picture with alpha covers the alpha plane too, and this test
            // does not decode that plane itself. Without dwebp there is nothing to fill it with,
            // so the picture is passed over.
            if (ref.empty()) continue;  // the alpha plane comes from the reference
            alpha.resize(static_cast<std::size_t>(w) * h);
            for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = ref[4 * i + 3];
        }
        // The SIMD paths on two threads (whatever the size), and the plain
        // one on one.
        for (const bool plain : {false, true}) {
            SCOPED_TRACE(plain ? "plain path" : "SIMD path");
            vp8::SetPlainPathOnly(plain);
            vp8::SetThreadedFrom(1);
            vp8::Planes planes;
            const vp8::Error e = vp8::DecodePlanes(c.vp8, *info, planes);
            EXPECT_EQ(e, vp8::Error::None) << vp8::ErrorName(e);
            if (e != vp8::Error::None) continue;
            // The list names the reference's output files, so test.webp is looked up as
            // test.webp.pgm. A picture that is not listed is still decoded and compared by its
            // pixels.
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
                    // dwebp writes RGBA with colour not multiplied by alpha, while the decoder's
                    // output is premultiplied BGRA, so the reference is converted first. The
                    // division cuts off: 200 at alpha 128 gives 25600 / 255 = 100. A decoder that
                    // rounds up instead gives 101, still within the allowed 1.
                    const int a = exp[4 * x + 3];
                    const int bgra[4] = {exp[4 * x + 2] * a / 255, exp[4 * x + 1] * a / 255,
                                         exp[4 * x] * a / 255, a};
                    for (int k = 0; k < 4; ++k) {
                        worst = std::max(worst, std::abs(got[4 * x + k] - bgra[k]));
                    }
                }
            }
            ++r.pixelsChecked;
            if (worst == 0) ++r.pixelsExact;
            EXPECT_LE(worst, 1) << "pixels against dwebp";
            if (worst > 1) ++r.pixelsOff;
        }
        // Both settings outlive the decode calls, so they are put back before the next file and
        // for the tests that follow.
        vp8::SetPlainPathOnly(false);
        vp8::SetThreadedFrom(2048);
    }
    std::printf(
        "planes: %d checked, %d wrong; pixels: %d checked, %d exact, %d off by more than 1\n",
        r.planesChecked, r.planesWrong, r.pixelsChecked, r.pixelsExact, r.pixelsOff);
    // Guards against a corpus that is mostly missing, which would otherwise pass with little
    // compared. A file adds at most two checks, so more than 120 needs at least 61 files.
    EXPECT_GT(r.planesChecked, 120);
}

namespace {

// Returns the lossy payload alone, without its RIFF container. The file is kept in a static map
// after the first read, and the result is a copy that a test may cut or edit freely. It is empty
// when the file or its VP8 chunk is missing, so callers assert on it first.
Bytes CorpusPayload(const std::string& name) {
    static std::map<std::string, Bytes> files;
    Bytes& file = files[name];
    if (file.empty()) file = ReadFile(testpaths::Corpus("webp/" + name));
    Chunks c;
    if (!FindChunks(file, c)) return {};
    return Bytes(c.vp8.begin(), c.vp8.end());
}

// Takes the same two steps as a real caller: header first, then pixels. The pixel buffer is
// allocated from the header's sizes only after ReadFrameInfo has held them against the limits. The
// limits go to both steps, and no alpha plane is given.
vp8::Error DecodeAll(const Bytes& payload, const codec::Limits& limits = {}) {
    auto info = vp8::ReadFrameInfo(payload, limits);
    if (!info.ok()) return info.error();
    Bytes pixels(static_cast<std::size_t>(info->width) * info->height * 4);
    codec::PixelSpan out{pixels.data(), pixels.size(), info->width, info->height};
    return vp8::DecodeFrame(payload, *info, out, {}, limits);
}

}  // namespace

TEST(Vp8Damaged, HeaderFaultsAndCutDataHaveNamedErrors) {
    const Bytes test = CorpusPayload("test.webp");
    // Several token partitions: the size table follows the first partition.
    const Bytes parts = CorpusPayload("vp80-04-partitions-1405.webp");
    ASSERT_FALSE(test.empty());
    ASSERT_FALSE(parts.empty());
    // A VP8 frame opens with a 3-byte tag, lowest byte first, whose top 19 bits are the size of
    // the first partition. Tag bytes 10 02 00 make 0x210, and shifting out the 5 flag bits leaves
    // 16. That partition starts at byte 10, after the tag, the start code and the two sizes.
    const std::uint32_t firstPart = (test[0] | (test[1] << 8) | (test[2] << 16)) >> 5;
    const std::uint32_t partsFirst = (parts[0] | (parts[1] << 8) | (parts[2] << 16)) >> 5;
    struct Case {
        const char* what;
        Bytes data;
        vp8::Error want;
    };
    // Takes the payload by value, so the original stays whole and edits can be nested to change
    // two bytes.
    auto edit = [](Bytes b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); };
    // In byte 0, bit 0 marks an inter frame, bits 1 to 3 hold the profile and bit 4 is the show
    // flag. Bytes 3 to 5 are the start code. Width and height take 14 bits each with 2 scaling
    // bits above, so 0xc0 in byte 7 still means width 0. The cuts sit on the borders: one byte
    // short of the first partition, two bytes into a 3-byte table entry, or right where the token
    // data would begin.
    const Case cases[] = {
        {"empty", {}, vp8::Error::TooShort},
        {"nine bytes", cut(test, 9), vp8::Error::TooShort},
        {"inter frame", edit(test, 0, test[0] | 1), vp8::Error::NotKeyFrame},
        {"profile 4", edit(test, 0, (test[0] & ~0x0e) | (4 << 1)), vp8::Error::BadProfile},
        {"not shown", edit(test, 0, test[0] & ~0x10), vp8::Error::Hidden},
        {"start code", edit(test, 4, 0x02), vp8::Error::BadStartCode},
        {"width 0", edit(edit(test, 6, 0), 7, 0xc0), vp8::Error::BadSize},
        {"height 0", edit(edit(test, 8, 0), 9, 0), vp8::Error::BadSize},
        {"first partition past the data", cut(test, 10 + firstPart - 1), vp8::Error::BadPartitions},
        {"partition sizes cut", cut(parts, 10 + partsFirst + 2), vp8::Error::BadPartitions},
        {"a token partition cut", cut(parts, parts.size() / 2), vp8::Error::BadPartitions},
        {"tokens cut", cut(test, test.size() / 2), vp8::Error::Truncated},
        {"tokens cut to nothing", cut(test, 10 + firstPart), vp8::Error::Truncated},
    };
    // On one thread and on two (where the reader stops the builder).
    for (const int threadedFrom : {1 << 30, 1}) {
        vp8::SetThreadedFrom(threadedFrom);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const vp8::Error got = DecodeAll(c.data);
            EXPECT_EQ(got, c.want) << vp8::ErrorName(got);
            // An error value without a text of its own would show up here as the fallback text.
            EXPECT_STRNE(vp8::ErrorName(got), "unknown VP8 error");
        }
    }
    vp8::SetThreadedFrom(2048);
}

// The limits and sizes sit one below what the 128 x 128 picture needs, so an off-by-one in a check
// shows. The limits are set one at a time, which ties each refusal to its own check.
TEST(Vp8Damaged, LimitsAndOutputAreChecked) {
    const Bytes test = CorpusPayload("test.webp");  // 128 x 128
    codec::Limits narrow;
    narrow.maxWidth = 127;
    EXPECT_EQ(DecodeAll(test, narrow), vp8::Error::TooLarge);
    codec::Limits pixels;
    pixels.maxPixels = 128 * 128 - 1;
    EXPECT_EQ(DecodeAll(test, pixels), vp8::Error::TooLarge);
    codec::Limits memory;
    memory.maxAllocBytes = 1000;
    EXPECT_EQ(DecodeAll(test, memory), vp8::Error::MemoryLimit);
    EXPECT_TRUE(vp8::IsOverLimit(vp8::Error::TooLarge));
    EXPECT_FALSE(vp8::IsOverLimit(vp8::Error::Truncated));

    auto info = vp8::ReadFrameInfo(test);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->width, 128u);
    // 128 * 128 * 3 / 2 = 24576 bytes is the Y plane plus two quarter-size chroma planes, and the
    // reported working memory must be more than that.
    EXPECT_GT(info->workBytes, 128u * 128u * 3 / 2);
    Bytes px(128 * 128 * 4);
    const codec::PixelSpan small{px.data(), px.size() - 1, 128, 128};
    EXPECT_EQ(vp8::DecodeFrame(test, *info, small), vp8::Error::BadOutput);
    const codec::PixelSpan out{px.data(), px.size(), 128, 128};
    const Bytes shortAlpha(128 * 128 - 1, 255);
    EXPECT_EQ(vp8::DecodeFrame(test, *info, out, shortAlpha), vp8::Error::BadOutput);
    // The output here fits the altered info, so the mismatch can be found only by comparing the
    // info with the payload's own header.
    vp8::FrameInfo wrong = *info;
    wrong.width = 64;
    const codec::PixelSpan half{px.data(), px.size(), 64, 128};
    EXPECT_EQ(vp8::DecodeFrame(test, wrong, half), vp8::Error::BadOutput);
}

// Every cut and a spread of damaged bytes: a named error or a picture, never
// a read outside the data (the sanitizer build checks the reads).
TEST(Vp8Damaged, CutAndCorruptedDataNeverReadOutside) {
    for (const char* name : {"very_short.webp", "small_31x13.webp", "segment03.webp"}) {
        SCOPED_TRACE(name);
        const Bytes full = CorpusPayload(name);
        ASSERT_FALSE(full.empty());
        // The cuts on two threads, the damaged bytes on one.
        vp8::SetThreadedFrom(1);
        // The step keeps a file to at most 300 cuts: 1000 bytes are cut at every fourth length,
        // 250 times, and a file under 300 bytes at every length, zero included.
        for (std::size_t n = 0; n < full.size(); n += 1 + full.size() / 300) {
            // Its own allocation, so that a read past the cut is a fault.
            const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const vp8::Error e = DecodeAll(part);
            EXPECT_STRNE(vp8::ErrorName(e), "unknown VP8 error");
        }
        vp8::SetThreadedFrom(1 << 30);
        // A fixed seed, set again for each file, damages the same bytes on every run, so a failure
        // can be repeated.
        std::uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) {
            Bytes bad = full;
            for (int k = 0; k < 3; ++k) {
                seed = seed * 1103515245 + 12345;
                // The first 10 bytes are left alone so that the damage reaches the partitions
                // instead of failing at the header. The payload must be longer than that, or the
                // remainder would divide by zero. The | 1 keeps the XOR value from being zero,
                // which would change nothing.
                bad[10 + (seed >> 8) % (bad.size() - 10)] ^=
                    static_cast<std::uint8_t>(seed >> 24 | 1);
            }
            // The result is not checked, because damaged data may well decode to some picture;
            // what counts is that the call returns.
            DecodeAll(bad);
        }
    }
    vp8::SetThreadedFrom(2048);
}

// Cut data is refused exactly where Debian's dwebp refuses it (given a
// container whose sizes fit the cut): a partition may look ahead into the
// zeros past its end, but not consume them.
TEST(Vp8Damaged, CutDataRefusedWhereTheReferenceRefusesIt) {
    if (!HaveDwebp()) GTEST_SKIP() << "no /usr/bin/dwebp";
    const std::string file =
        (fs::temp_directory_path() / ("vp8_cut_" + std::to_string(::getpid()) + ".webp")).string();
    for (const char* name : {"test.webp", "vp80-00-comprehensive-001.webp",
                             "vp80-04-partitions-1405.webp", "very_short.webp"}) {
        const Bytes full = CorpusPayload(name);
        ASSERT_FALSE(full.empty());
        for (int k = 1; k <= 12; ++k) {
            // Twelve evenly spaced cuts that keep the 10 header bytes and never reach the full
            // length. For 1310 bytes they run from 110 to 1210.
            const std::size_t n = 10 + (full.size() - 10) * k / 13;
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(n));
            const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            // Builds a container around the cut so that dwebp judges the VP8 data and not a wrong
            // chunk size. The RIFF size stays zero until the pad byte is in, since it counts that
            // byte while the chunk size does not. For n = 111 the chunk says 111, the file has 132
            // bytes and the RIFF size is 124.
            Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '};
            for (int i = 0; i < 4; ++i) riff.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
            riff.insert(riff.end(), part.begin(), part.end());
            if (n & 1) riff.push_back(0);
            const std::size_t riffSize = riff.size() - 8;
            for (int i = 0; i < 4; ++i)
                riff[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
            // The stream is a temporary that closes at the end of this statement, so the bytes are
            // on file before dwebp opens it.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(riff.data()),
                       static_cast<std::streamsize>(riff.size()));
            const std::string cmd =
                "/usr/bin/dwebp -quiet -pgm -o /dev/null '" + file + "' 2>/dev/null";
            const bool theirs = std::system(cmd.c_str()) == 0;
            const vp8::Error ours = DecodeAll(part);
            // Compares acceptance alone: dwebp gives no more than an exit status, so which error
            // is named does not matter here.
            EXPECT_EQ(ours == vp8::Error::None, theirs) << vp8::ErrorName(ours);
        }
    }
    fs::remove(file);
}
