// The JPEG writer (natively, where it is the only JPEG path), with
// libjpeg-turbo as the independent decoder: the quantization tables, the
// layout of the file, quality against PSNR, the edge and failure cases, the
// Huffman tables, and random pictures that must always decode cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "imaging/alpha_dib.h"
#include "imaging/codecs/jpeg_encode.h"
#include "imaging/jpg_writer.h"
#include "tests/unit/pictures.h"

namespace {

using pictures::Px;
using pictures::SetPx;

using Bytes = std::vector<std::uint8_t>;

// ---- libjpeg-turbo as the oracle ----

struct Decoded {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    int warnings = 0;
    bool sampling111 = false;
    std::vector<std::uint8_t> rgb;  // top row first
};

struct ErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warnings = 0;
};

void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    if (level < 0) ++reinterpret_cast<ErrorTrap*>(info->err)->warnings;
}

Decoded Decode(const Bytes& file) {
    Decoded d;
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = OnError;
    trap.pub.emit_message = OnMessage;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        d.ok = false;
        return d;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    d.components = info.num_components;
    d.sampling111 = true;
    for (int c = 0; c < info.num_components; ++c) {
        d.sampling111 = d.sampling111 && info.comp_info[c].h_samp_factor == 1 &&
                        info.comp_info[c].v_samp_factor == 1;
    }
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_FLOAT;
    jpeg_start_decompress(&info);
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    d.rgb.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = d.rgb.data() + static_cast<std::size_t>(info.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    d.warnings = trap.warnings;
    d.ok = true;
    return d;
}

// ---- pictures ----

// Smooth colour fields with fine noise, like a photograph.
void MakePhoto(cAlphaDIB& dib, int w, int h, unsigned seed = 1) {
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double fx = x / double(w), fy = y / double(h);
            const int n = int(random() % 9) - 4;
            const int r = std::clamp(int(120 + 100 * std::sin(fx * 7 + fy * 3)) + n, 0, 255);
            const int g = std::clamp(int(110 + 90 * std::cos(fx * 4 - fy * 5)) + n, 0, 255);
            const int b = std::clamp(int(100 + 80 * std::sin((fx + fy) * 9)) + n, 0, 255);
            SetPx(dib, x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    dib.Alpha(NoAlpha);
}

Bytes Encode(cAlphaDIB& dib, int quality, std::int32_t fill = 0) {
    cJPGWriter writer;
    Bytes out;
    EXPECT_TRUE(writer.SaveAsJPG({}, out, dib, static_cast<std::uint8_t>(quality), fill))
        << jpeg::ErrorName(writer.LastError());
    return out;
}

double Psnr(const cAlphaDIB& source, const Decoded& d) {
    double sum = 0;
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const std::uint32_t p = Px(source, x, y);
            const std::uint8_t* q = &d.rgb[(static_cast<std::size_t>(y) * d.width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const double e = double((p >> (16 - 8 * c)) & 0xFF) - q[c];
                sum += e * e;
            }
        }
    }
    const double mse = sum / (3.0 * d.width * d.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The file's markers in order, up to the scan, and the scan's end.
struct Layout {
    std::vector<std::uint8_t> markers;
    std::vector<jpeg::HuffmanTable> tables;  // in DHT order
    std::size_t sofAt = 0;
};

Layout ParseLayout(const Bytes& f) {
    Layout l;
    std::size_t i = 0;
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const std::uint8_t m = f[i + 1];
        l.markers.push_back(m);
        if (m == 0xD8) {
            i += 2;
            continue;
        }
        const std::size_t length = std::size_t(f[i + 2]) << 8 | f[i + 3];
        if (m == 0xC0) l.sofAt = i;
        if (m == 0xC4) {
            jpeg::HuffmanTable t;
            std::size_t total = 0;
            for (int k = 0; k < 16; ++k) total += t.counts[k] = f[i + 5 + k];
            t.symbolCount = total;
            for (std::size_t k = 0; k < total && k < 256; ++k) t.symbols[k] = f[i + 21 + k];
            l.tables.push_back(t);
        }
        i += 2 + length;
        if (m == 0xDA) break;
    }
    if (f.size() >= 2) l.markers.push_back(f[f.size() - 1]);  // the last marker byte (EOI)
    return l;
}

// No code of the table is all ones and they form a prefix code within 16 bits.
void ExpectValidTable(const jpeg::HuffmanTable& t) {
    jpeg::HuffmanCodes codes;
    ASSERT_TRUE(jpeg::MakeHuffmanCodes(t, codes));
    double kraft = 0;
    for (int k = 0; k < 16; ++k) kraft += t.counts[k] / std::pow(2.0, k + 1);
    EXPECT_LT(kraft, 1.0) << "a code of all ones is left free";
    for (std::size_t k = 0; k < t.symbolCount; ++k) {
        const std::uint8_t s = t.symbols[k];
        EXPECT_NE(codes.code[s], (1u << codes.size[s]) - 1);
    }
}

std::filesystem::path Folder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / "pw_jpeg_writer_test" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(JpegTables, QualityScalingWithHalvesToEven) {
    jpeg::QuantTables q;
    ASSERT_EQ(jpeg::MakeQuantTables(50, q), jpeg::Error::None);
    const std::array<std::uint8_t, 64>* bases[2] = {&jpeg::kBaseLuminance, &jpeg::kBaseChrominance};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 64; ++k) {
            const int base = (*bases[t])[k];
            // base + 0.5: an odd base goes up to the even neighbour, an even one stays.
            EXPECT_EQ(q[t][k], base % 2 == 0 ? base : base + 1) << t << "," << k;
        }
    }
    EXPECT_EQ(jpeg::kBaseChrominance[0], 17);
    EXPECT_EQ(q[1][0], 18);
    for (const int quality : {100, 101, 200, 255}) {
        ASSERT_EQ(jpeg::MakeQuantTables(static_cast<std::uint8_t>(quality), q), jpeg::Error::None);
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < 64; ++k) EXPECT_EQ(q[t][k], 1) << quality;
        }
    }
    // Quality 1: 5000 % of the base, held at 255.
    ASSERT_EQ(jpeg::MakeQuantTables(1, q), jpeg::Error::None);
    EXPECT_EQ(q[0][0], 255);
    // Quality 30: 5000 / 30 = 166.67 -> 167 %; 16 x 167 + 50 = 2722 -> 27.22 -> 27.
    ASSERT_EQ(jpeg::MakeQuantTables(30, q), jpeg::Error::None);
    EXPECT_EQ(q[0][0], 27);
    EXPECT_EQ(jpeg::MakeQuantTables(0, q), jpeg::Error::BadQuality);
}

TEST(JpegWriter, LayoutAndThreeComponentsAlsoForGrey) {
    cAlphaDIB grey;
    ASSERT_TRUE(grey.InitializeDIB(21, 13));
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 21; ++x) SetPx(grey, x, y, 0xFF000000u | (x * 12 + y) * 0x010101u);
    }
    grey.Alpha(NoAlpha);
    const Bytes f = Encode(grey, 75);
    const Layout l = ParseLayout(f);
    const std::vector<std::uint8_t> want = {0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4,
                                            0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
    EXPECT_EQ(l.markers, want);
    // APP0: JFIF 1.01, no units, density 1 x 1, no thumbnail.
    const Bytes app0(f.begin() + 2, f.begin() + 20);
    const Bytes wantApp0 = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(app0, wantApp0);
    // SOF0: 8 bits, 13 x 21, components (1, 11, 0), (2, 11, 1), (3, 11, 1).
    const Bytes sof(f.begin() + static_cast<std::ptrdiff_t>(l.sofAt),
                    f.begin() + static_cast<std::ptrdiff_t>(l.sofAt) + 19);
    const Bytes wantSof = {0xFF, 0xC0, 0, 17, 8,    0, 13, 0,    21, 3,
                           1,    0x11, 0, 2,  0x11, 1, 3,  0x11, 1};
    EXPECT_EQ(sof, wantSof);
    const Decoded d = Decode(f);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.components, 3);
    EXPECT_TRUE(d.sampling111);
    EXPECT_EQ(d.warnings, 0);
    EXPECT_GT(Psnr(grey, d), 35);
}

// The quality table: PSNR of a photograph-like picture after the round trip.
TEST(JpegWriter, PsnrPerQuality) {
    cAlphaDIB photo;
    MakePhoto(photo, 203, 117);
    struct Row {
        int quality;
        double minimum;
    };
    for (const Row r : {Row{50, 36}, Row{75, 38}, Row{90, 39.5}, Row{100, 50}}) {
        const Bytes f = Encode(photo, r.quality);
        const Decoded d = Decode(f);
        ASSERT_TRUE(d.ok) << r.quality;
        EXPECT_EQ(d.warnings, 0);
        ASSERT_EQ(d.width, 203);
        ASSERT_EQ(d.height, 117);
        const double psnr = Psnr(photo, d);
        EXPECT_GE(psnr, r.minimum) << "quality " << r.quality;
        RecordProperty("psnr_q" + std::to_string(r.quality), std::to_string(psnr));
        std::printf("quality %3d: %6zu bytes, PSNR %.2f dB\n", r.quality, f.size(), psnr);
    }
}

TEST(JpegWriter, TransparencyOverTheFillColour) {
    cAlphaDIB clear;
    ASSERT_TRUE(clear.InitializeDIB(19, 11));  // every pixel 0: fully transparent
    clear.Alpha(GradedAlpha);
    // 0x00BBGGRR: red 30, green 144, blue 255.
    const Decoded d = Decode(Encode(clear, 100, 0xFF901E));
    ASSERT_TRUE(d.ok);
    for (std::size_t i = 0; i < d.rgb.size(); i += 3) {
        ASSERT_TRUE(std::equal(d.rgb.begin(), d.rgb.begin() + 3, d.rgb.begin() + i)) << "flat";
        ASSERT_LE(std::abs(d.rgb[i] - 30), 1) << i;
        ASSERT_LE(std::abs(d.rgb[i + 1] - 144), 1) << i;
        ASSERT_LE(std::abs(d.rgb[i + 2] - 255), 1) << i;
    }
    // Half transparent (premultiplied) red 100 at alpha 128 over white:
    // 127 x 255 \ 255 + 100 = 227 red, 127 green and blue.
    cAlphaDIB half;
    ASSERT_TRUE(half.InitializeDIB(8, 8));
    for (int i = 0; i < 64; ++i) SetPx(half, i % 8, i / 8, 0x80640000u);
    half.Alpha(GradedAlpha);
    const Decoded h = Decode(Encode(half, 100, 0xFFFFFF));
    ASSERT_TRUE(h.ok);
    EXPECT_LE(std::abs(h.rgb[0] - 227), 1);
    EXPECT_LE(std::abs(h.rgb[1] - 127), 1);
    EXPECT_LE(std::abs(h.rgb[2] - 127), 1);
}

// A 10 x 10 picture is coded as 2 x 2 blocks whose missing pixels repeat the
// last column and row: the scan equals that of the 16 x 16 picture made so.
TEST(JpegWriter, EdgeBlocksRepeatTheLastColumnAndRow) {
    cAlphaDIB small, padded;
    MakePhoto(small, 10, 10, 7);
    ASSERT_TRUE(padded.InitializeDIB(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) SetPx(padded, x, y, Px(small, std::min(x, 9), std::min(y, 9)));
    }
    padded.Alpha(NoAlpha);
    const Bytes a = Encode(small, 80), b = Encode(padded, 80);
    ASSERT_EQ(a.size(), b.size());
    const std::size_t sof = ParseLayout(a).sofAt;
    // Everything but the frame's height and width.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i >= sof + 5 && i < sof + 9) continue;
        ASSERT_EQ(a[i], b[i]) << "byte " << i;
    }
    const Decoded d = Decode(a);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 10);
    EXPECT_EQ(d.height, 10);
}

TEST(JpegWriter, FailuresLeaveTheOldFile) {
    const auto dir = Folder("fail");
    const auto target = dir / "slot.jpg";
    const Bytes old = {1, 2, 3, 4};
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 4);
    cAlphaDIB photo;
    MakePhoto(photo, 16, 16);
    EXPECT_FALSE(photo.SaveToFile_JPG(target.wstring(), 0));
    cAlphaDIB wide;
    ASSERT_TRUE(wide.InitializeDIB(65536, 1));
    EXPECT_FALSE(wide.SaveToFile_JPG(target.wstring(), 80));
    cJPGWriter writer;
    Bytes out;
    EXPECT_FALSE(writer.SaveAsJPG({}, out, wide, 80, 0));
    EXPECT_EQ(writer.LastError(), jpeg::Error::TooLarge);
    EXPECT_FALSE(writer.SaveAsJPG({}, out, photo, 0, 0));
    EXPECT_EQ(writer.LastError(), jpeg::Error::BadQuality);
    cAlphaDIB none;
    EXPECT_FALSE(writer.SaveAsJPG({}, out, none, 80, 0));
    EXPECT_EQ(writer.LastError(), jpeg::Error::NoPicture);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // A working save replaces it; the file is what the stream save gives.
    ASSERT_TRUE(photo.SaveToFile_JPG(target.wstring(), 80, 0xFFFFFF));
    Bytes stream;
    ASSERT_TRUE(photo.SaveToStream_JPG(stream, 80));
    EXPECT_EQ(ReadFile(target), stream);
    // Above 255 counts as 100, below 0 fails as 0 does.
    Bytes q100, q300;
    ASSERT_TRUE(photo.SaveToStream_JPG(q100, 100));
    ASSERT_TRUE(photo.SaveToStream_JPG(q300, 300));
    EXPECT_EQ(q100, q300);
    EXPECT_FALSE(photo.SaveToStream_JPG(q300, -5));
}

TEST(JpegHuffman, TablesFromStatistics) {
    // One symbol: one code of one bit (the all-ones code stays free).
    std::array<std::uint32_t, 256> freq{};
    freq[5] = 100;
    jpeg::HuffmanTable one = jpeg::BuildHuffmanTable(freq);
    EXPECT_EQ(one.symbolCount, 1u);
    EXPECT_EQ(one.counts[0], 1);
    ExpectValidTable(one);
    // Every symbol, at Fibonacci frequencies: the lengths must be cut to 16.
    std::uint32_t a = 1, b = 1;
    for (int s = 0; s < 256; ++s) {
        freq[s] = s < 40 ? a : 1;
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    jpeg::HuffmanTable all = jpeg::BuildHuffmanTable(freq);
    EXPECT_EQ(all.symbolCount, 256u);
    ExpectValidTable(all);
    // Symbols in order of code length, then value; the most frequent shortest.
    jpeg::HuffmanCodes codes;
    ASSERT_TRUE(jpeg::MakeHuffmanCodes(all, codes));
    EXPECT_LE(codes.size[39], codes.size[0]);
    // Tables that do not form a code are refused.
    jpeg::HuffmanTable bad;
    bad.counts[0] = 3;  // three codes of one bit
    bad.symbolCount = 3;
    EXPECT_FALSE(jpeg::MakeHuffmanCodes(bad, codes));
    jpeg::HuffmanTable twice;
    twice.counts[1] = 2;
    twice.symbolCount = 2;  // symbol 0 twice
    EXPECT_FALSE(jpeg::MakeHuffmanCodes(twice, codes));
}

// Random sizes, contents, transparency and qualities: every file decodes
// without a warning, at its size, with valid Huffman tables.
TEST(JpegWriter, RandomPicturesAlwaysDecodeCleanly) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 150; ++round) {
        const int w = 1 + int(random() % 45), h = 1 + int(random() % 45);
        const int quality = 1 + int(random() % 255);
        const int kind = int(random() % 3);  // noise, flat, graded alpha
        cAlphaDIB dib;
        ASSERT_TRUE(dib.InitializeDIB(w, h));
        const std::uint32_t flat = random();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t v = kind == 1 ? flat | 0xFF000000u : random() | 0xFF000000u;
                if (kind == 2) {
                    const std::uint32_t alpha = random() & 0xFF;
                    const auto pm = [&](int s) { return ((v >> s) & 0xFF) * alpha / 255 << s; };
                    v = alpha << 24 | pm(16) | pm(8) | pm(0);
                }
                SetPx(dib, x, y, v);
            }
        }
        dib.Alpha(kind == 2 ? GradedAlpha : NoAlpha);
        const Bytes f = Encode(dib, quality, static_cast<std::int32_t>(random() & 0xFFFFFF));
        const Decoded d = Decode(f);
        ASSERT_TRUE(d.ok) << w << "x" << h << " q" << quality << " kind " << kind;
        EXPECT_EQ(d.warnings, 0) << w << "x" << h << " q" << quality;
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        const Layout l = ParseLayout(f);
        ASSERT_EQ(l.tables.size(), 4u);
        for (const auto& t : l.tables) ExpectValidTable(t);
        if (quality >= 100 && kind != 2) {
            EXPECT_GT(Psnr(dib, d), 30);
        }
    }
}
