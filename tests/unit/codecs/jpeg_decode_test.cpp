// The engine's JPEG reader against libjpeg-turbo: a corpus made here by
// cjpeg (every option that changes the stream), ImageMagick (Adobe CMYK),
// libjpeg itself (YCCK) and our own writer, from photo-like pictures of odd
// sizes, each decoded by both and compared (PSNR), by the plain and the
// vector routines alike; the inverse DCT's accuracy by the IEEE 1180
// procedure; the memory the header promises; damaged and cut streams, and
// the limits, with their named errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "imaging/codecs/jpeg_decode.h"
#include "imaging/codecs/jpeg_decode_internal.h"
#include "imaging/codecs/jpeg_encode.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using jpeg::DecodeError;

// ---- pictures and files ----

struct Picture {
    int width = 0, height = 0, channels = 3;
    Bytes px;  // top row first
};

// Smooth colour fields, an edge and fine noise, like a photograph.
Picture MakePhoto(int w, int h, int channels, unsigned seed = 7) {
    Picture p{w, h, channels, Bytes(std::size_t(w) * h * channels)};
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double fx = x / double(w), fy = y / double(h);
            const int n = int(random() % 11) - 5;
            const int edge = (x - w / 3) * 3 > (y - h / 2) * 2 ? 40 : -40;
            const int v[4] = {int(120 + 90 * std::sin(fx * 7 + fy * 3)) + n + edge,
                              int(110 + 80 * std::cos(fx * 4 - fy * 5)) + n,
                              int(100 + 70 * std::sin((fx + fy) * 9)) + n - edge,
                              int(60 + 50 * std::cos(fx * 3 + fy * 8)) + n};
            for (int c = 0; c < channels; ++c)
                p.px[(std::size_t(y) * w + x) * channels + c] =
                    static_cast<std::uint8_t>(std::clamp(v[c], 0, 255));
        }
    }
    return p;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class Scratch {
   public:
    Scratch() {
        dir_ = fs::temp_directory_path() /
               ("pw_jpeg_decode_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path Path(const std::string& name) const { return dir_ / name; }

    // The picture as PPM (or PGM), for the encoders to read.
    fs::path WritePnm(const Picture& p, const std::string& name) const {
        const fs::path path = Path(name);
        std::ofstream out(path, std::ios::binary);
        out << (p.channels == 1 ? "P5\n" : "P6\n") << p.width << ' ' << p.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(p.px.data()), std::streamsize(p.px.size()));
        return path;
    }

    // Runs a shell command that writes `name`; its bytes, or nothing. (cjpeg
    // ends with 2 after a warning, such as for tables too coarse for a
    // baseline file, and writes the file all the same.)
    Bytes Make(const std::string& command, const std::string& name) const {
        const fs::path out = Path(name);
        std::error_code ec;
        fs::remove(out, ec);
        const std::string full = command + " > /dev/null 2>&1";
        if (std::system(full.c_str()) == -1) return {};
        return fs::exists(out) ? ReadFile(out) : Bytes{};
    }

   private:
    fs::path dir_;
};

// ---- libjpeg-turbo as the oracle ----

struct Decoded {
    bool ok = false;
    int warnings = 0;
    int width = 0, height = 0;
    Bytes rgb;  // top row first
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

int Ink(int c, int k) {
    return (c * k + 127) / 255;
}

// Its defaults: the accurate integer transform and smooth upsampling; CMYK
// (and YCCK, which it turns into CMYK) made RGB as the reader does.
Decoded Oracle(const Bytes& file) {
    Decoded d;
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = OnError;
    trap.pub.emit_message = OnMessage;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return d;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.num_components == 4;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    d.width = int(info.output_width);
    d.height = int(info.output_height);
    const int n = info.output_components;
    Bytes row(std::size_t(d.width) * n);
    d.rgb.resize(std::size_t(d.width) * d.height * 3);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        for (int x = 0; x < d.width; ++x) {
            std::uint8_t* o = &d.rgb[(y * d.width + x) * 3];
            const std::uint8_t* s = &row[std::size_t(x) * n];
            for (int c = 0; c < 3; ++c) o[c] = std::uint8_t(cmyk ? Ink(s[c], s[3]) : s[c]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    d.warnings = trap.warnings;
    d.ok = true;
    return d;
}

// CMYK or YCCK through libjpeg's writer (Adobe marker included), from
// inverted inks as Adobe stores them.
Bytes EncodeFourChannels(const Picture& p, bool ycck) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = JDIMENSION(p.width);
    info.image_height = JDIMENSION(p.height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(&p.px[std::size_t(info.next_scanline) * p.width * 4]);
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&info);
    std::free(mem);
    return out;
}

// ---- the reader ----

struct Ours {
    DecodeError info = DecodeError::None;
    DecodeError decode = DecodeError::None;
    jpeg::Info header;
    Bytes bgra;  // bottom row first
};

Ours Decode(const Bytes& file, const codec::Limits& limits = {}) {
    Ours o;
    const auto info = jpeg::ReadJpegInfo(file, limits);
    if (!info) {
        o.info = info.error();
        return o;
    }
    o.header = *info;
    o.bgra.assign(std::size_t(info->width) * info->height * 4, 0);
    codec::PixelSpan span{o.bgra.data(), o.bgra.size(), info->width, info->height};
    o.decode = jpeg::DecodeJpeg(file, *info, span, limits);
    return o;
}

const std::uint8_t* OurPixel(const Ours& o, int x, int y) {
    const std::size_t w = o.header.width;
    return &o.bgra[((o.header.height - 1 - std::size_t(y)) * w + std::size_t(x)) * 4];
}

double Psnr(const Ours& o, const Decoded& d, int y0 = 0, int y1 = -1) {
    if (y1 < 0) y1 = d.height;
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const std::uint8_t* p = OurPixel(o, x, y);
            const std::uint8_t* q = &d.rgb[(std::size_t(y) * d.width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const double e = double(p[2 - c]) - q[c];
                sum += e * e;
            }
        }
    }
    const double mse = sum / (3.0 * d.width * (y1 - y0));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---- the corpus ----

struct Case {
    const char* name;
    int channels;       // of the source picture: 1 grey, 3 colour
    const char* args;   // cjpeg's options
    const char* scans;  // a scan script, or null
    // Quantization tables, or null (entries above 255 make 16-bit tables
    // and an extended sequential frame).
    const char* qtables = nullptr;
};

// Every option of cjpeg that changes the stream.
const Case kCases[] = {
    {"444 q95", 3, "-quality 95 -sample 1x1", nullptr},
    {"420 q85", 3, "-quality 85 -sample 2x2", nullptr},
    {"422", 3, "-sample 2x1", nullptr},
    {"440", 3, "-sample 1x2", nullptr},
    {"411", 3, "-sample 4x1", nullptr},
    {"3x1", 3, "-sample 3x1", nullptr},
    {"1x3", 3, "-sample 1x3", nullptr},
    {"mixed chroma", 3, "-sample 2x2,1x1,2x1", nullptr},
    {"chroma larger", 3, "-sample 1x1,2x2,1x1", nullptr},
    {"q1", 3, "-quality 1", nullptr},
    {"q50", 3, "-quality 50", nullptr},
    {"q100", 3, "-quality 100 -sample 1x1", nullptr},
    {"optimized", 3, "-optimize", nullptr},
    {"restart rows", 3, "-restart 1", nullptr},
    {"restart blocks", 3, "-restart 3B -sample 1x1", nullptr},
    {"grey", 1, "-grayscale", nullptr},
    {"grey restart", 1, "-restart 2B", nullptr},
    {"grey from colour", 3, "-grayscale -quality 90", nullptr},
    {"rgb", 3, "-rgb", nullptr},
    {"progressive", 3, "-progressive", nullptr},
    {"progressive 444", 3, "-progressive -sample 1x1 -quality 95", nullptr},
    {"progressive grey", 1, "-progressive", nullptr},
    {"progressive restart", 3, "-progressive -restart 2B", nullptr},
    {"progressive optimized", 3, "-progressive -optimize -sample 2x1", nullptr},
    {"successive approximation", 3, "-sample 2x2",
     "0 1 2: 0 0 0 1;\n2: 1 63 0 0;\n0: 1 9 0 2;\n0: 10 63 0 2;\n1: 1 63 0 0;\n"
     "0: 1 63 2 1;\n0 1 2: 0 0 1 0;\n0: 1 63 1 0;\n"},
    {"separate dc scans", 3, "-sample 1x1",
     "1: 0 0 0 0;\n0: 0 0 0 0;\n2: 0 0 0 0;\n0: 1 5 0 0;\n2: 1 63 0 0;\n0: 6 63 0 0;\n"
     "1: 1 63 0 0;\n"},
    {"sequential scans", 3, "-sample 2x2", "0;\n1 2;\n"},
    {"sequential one per component", 3, "-sample 2x1 -restart 1", "2;\n0;\n1;\n"},
    {"16-bit tables", 3, "-sample 1x1", nullptr,
     "1 6 11 16 21 26 31 36\n"
     "41 46 51 56 61 66 71 76\n"
     "81 86 91 96 101 106 111 116\n"
     "121 126 131 136 141 146 151 156\n"
     "161 166 171 176 181 186 191 196\n"
     "201 206 211 216 221 226 231 236\n"
     "241 246 251 256 261 266 271 276\n"
     "281 286 291 296 301 306 311 316\n"
     "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2\n"
     "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2\n"},
};

constexpr int kWidths[] = {75, 133};
constexpr int kHeights[] = {41, 97};

struct File {
    std::string name;
    Bytes bytes;
};

// Made once for the whole program: the encoders are the slow part.
const std::vector<File>& Corpus() {
    static const std::vector<File> corpus = [] {
        std::vector<File> files;
        Scratch scratch;
        for (int size = 0; size < 2; ++size) {
            const int w = kWidths[size], h = kHeights[size];
            const std::string tag = " " + std::to_string(w) + "x" + std::to_string(h);
            const fs::path colour = scratch.WritePnm(MakePhoto(w, h, 3), "c.ppm");
            const fs::path grey = scratch.WritePnm(MakePhoto(w, h, 1), "g.pgm");
            for (const Case& c : kCases) {
                std::string cmd = "/usr/bin/cjpeg " + std::string(c.args);
                if (c.scans != nullptr) {
                    std::ofstream(scratch.Path("scans.txt")) << c.scans;
                    cmd += " -scans " + scratch.Path("scans.txt").string();
                }
                if (c.qtables != nullptr) {
                    std::ofstream(scratch.Path("qtables.txt")) << c.qtables;
                    cmd += " -qtables " + scratch.Path("qtables.txt").string();
                }
                cmd += " -outfile " + scratch.Path("o.jpg").string() + " " +
                       (c.channels == 1 ? grey : colour).string();
                files.push_back({c.name + tag, scratch.Make(cmd, "o.jpg")});
            }
            const Picture inks = MakePhoto(w, h, 4);
            files.push_back({"cmyk (libjpeg)" + tag, EncodeFourChannels(inks, false)});
            files.push_back({"ycck" + tag, EncodeFourChannels(inks, true)});
            files.push_back(
                {"cmyk (ImageMagick)" + tag,
                 scratch.Make("/usr/bin/convert " + colour.string() +
                                  " -colorspace CMYK -quality 92 " + scratch.Path("m.jpg").string(),
                              "m.jpg")});
            // Our own writer: premultiplied pixels with alpha 255, bottom row first.
            Picture p = MakePhoto(w, h, 3);
            Bytes bgra(std::size_t(w) * h * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        bgra[((std::size_t(h - 1 - y)) * w + x) * 4 + 2 - c] =
                            p.px[(std::size_t(y) * w + x) * 3 + c];
            for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
            struct Sink final : codec::ByteSink {
                Bytes out;
                bool Write(std::span<const std::uint8_t> b) override {
                    out.insert(out.end(), b.begin(), b.end());
                    return true;
                }
            } sink;
            jpeg::Settings settings;
            settings.quality = 88;
            const codec::PixelSpan span{bgra.data(), bgra.size(), std::uint32_t(w),
                                        std::uint32_t(h)};
            EXPECT_EQ(jpeg::Encode(span, settings, sink), jpeg::Error::None);
            files.push_back({"our writer" + tag, sink.out});
        }
        return files;
    }();
    return corpus;
}

class KernelsPinned {
   public:
    explicit KernelsPinned(jpeg::Kernels k) : saved_(jpeg::ActiveKernels()) { jpeg::UseKernels(k); }
    ~KernelsPinned() { jpeg::UseKernels(saved_); }

   private:
    jpeg::Kernels saved_;
};

TEST(JpegDecode, MatchesLibjpegOnEveryKindOfStream) {
    for (const File& f : Corpus()) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.bytes.empty()) << "the encoder made nothing";
        const Decoded want = Oracle(f.bytes);
        ASSERT_TRUE(want.ok);
        ASSERT_EQ(want.warnings, 0);
        const Ours best = Decode(f.bytes);
        ASSERT_EQ(best.info, DecodeError::None) << jpeg::ErrorName(best.info);
        ASSERT_EQ(best.decode, DecodeError::None) << jpeg::ErrorName(best.decode);
        ASSERT_EQ(best.header.width, std::uint32_t(want.width));
        ASSERT_EQ(best.header.height, std::uint32_t(want.height));
        EXPECT_GE(Psnr(best, want), 45.0);
        for (std::size_t i = 3; i < best.bgra.size(); i += 4) ASSERT_EQ(best.bgra[i], 255);
        // The plain and the SSE2 routines give the very same pixels.
        for (const jpeg::Kernels k : {jpeg::Kernels::Plain, jpeg::Kernels::Sse2}) {
            KernelsPinned pinned(k);
            EXPECT_TRUE(Decode(f.bytes).bgra == best.bgra) << int(k);
        }
    }
}

// Pictures smaller than a block, or one sample wide or high, where every
// filter reaches both edges at once.
TEST(JpegDecode, TinyPicturesMatchLibjpeg) {
    Scratch scratch;
    const int sizes[][2] = {{1, 1}, {1, 17}, {17, 1}, {2, 3}, {9, 2}, {33, 16}};
    const char* options[] = {"-sample 2x2", "-sample 2x1", "-sample 1x2", "-progressive",
                             "-sample 4x1 -restart 1B"};
    for (const auto& size : sizes) {
        const fs::path in = scratch.WritePnm(MakePhoto(size[0], size[1], 3), "t.ppm");
        for (const char* o : options) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " " + o);
            const Bytes f = scratch.Make("/usr/bin/cjpeg " + std::string(o) + " -outfile " +
                                             scratch.Path("t.jpg").string() + " " + in.string(),
                                         "t.jpg");
            ASSERT_FALSE(f.empty());
            const Decoded want = Oracle(f);
            ASSERT_TRUE(want.ok);
            const Ours got = Decode(f);
            ASSERT_EQ(got.decode, DecodeError::None) << jpeg::ErrorName(got.decode);
            EXPECT_GE(Psnr(got, want), 45.0);
        }
    }
}

TEST(JpegDecode, HeaderNamesTheStream) {
    struct Want {
        const char* name;
        jpeg::ColourModel colour;
        int components;
        bool progressive;
    };
    const Want wants[] = {
        {"444 q95 75x41", jpeg::ColourModel::YCbCr, 3, false},
        {"grey 75x41", jpeg::ColourModel::Grey, 1, false},
        {"rgb 75x41", jpeg::ColourModel::Rgb, 3, false},
        {"progressive 75x41", jpeg::ColourModel::YCbCr, 3, true},
        {"cmyk (libjpeg) 75x41", jpeg::ColourModel::Cmyk, 4, false},
        // ImageMagick leaves libjpeg's default for four channels: YCCK.
        {"cmyk (ImageMagick) 75x41", jpeg::ColourModel::Ycck, 4, false},
        {"ycck 75x41", jpeg::ColourModel::Ycck, 4, false},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        const auto it = std::find_if(Corpus().begin(), Corpus().end(),
                                     [&](const File& f) { return f.name == w.name; });
        ASSERT_NE(it, Corpus().end());
        const auto info = jpeg::ReadJpegInfo(it->bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, 75u);
        EXPECT_EQ(info->height, 41u);
        EXPECT_EQ(info->colour, w.colour);
        EXPECT_EQ(info->components, w.components);
        EXPECT_EQ(info->progressive, w.progressive);
    }
}

TEST(JpegDecode, ArithmeticCodingIsRefusedByName) {
    Scratch scratch;
    const fs::path in = scratch.WritePnm(MakePhoto(33, 17, 3), "a.ppm");
    const Bytes file = scratch.Make(
        "/usr/bin/cjpeg -arithmetic -outfile " + scratch.Path("a.jpg").string() + " " + in.string(),
        "a.jpg");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(Decode(file).info, DecodeError::Arithmetic);
    EXPECT_STREQ(jpeg::ErrorName(DecodeError::Arithmetic), "arithmetic coding is not supported");
}

// ---- the inverse DCT ----

// The IEEE 1180 procedure: random blocks in [-L, H] by its generator,
// transformed forward in double precision and rounded, then back by the
// reader's transform and by a double-precision one, compared per pixel.
TEST(JpegDecode, InverseDctMeetsIeee1180) {
    double c[8][8];
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            c[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16);
    struct Range {
        long low, high;
    };
    const Range ranges[] = {{256, 255}, {5, 5}, {300, 300}};
    for (const Range& range : ranges) {
        for (int sign = 1; sign >= -1; sign -= 2) {
            SCOPED_TRACE(std::to_string(range.low) + (sign > 0 ? " +" : " -"));
            long randx = 1;
            const auto next = [&](long low, long high) {
                randx = (randx * 1103515245 + 12345) & 0xFFFFFFFFL;
                const long i = randx & 0x7FFFFFFE;
                const double x = i / 2147483647.0 * double(low + high + 1);
                return long(x) - low;
            };
            double errSum[64] = {}, errSq[64] = {};
            int peak = 0;
            constexpr int kBlocks = 10000;
            for (int b = 0; b < kBlocks; ++b) {
                double px[64], f[64], tmp[64];
                for (int i = 0; i < 64; ++i) px[i] = double(next(range.low, range.high) * sign);
                // Forward, separably, rounded and clamped to 12 bits.
                for (int y = 0; y < 8; ++y)
                    for (int u = 0; u < 8; ++u) {
                        double s = 0;
                        for (int x = 0; x < 8; ++x) s += c[u][x] * px[y * 8 + x];
                        tmp[y * 8 + u] = s;
                    }
                std::int32_t coef[64];
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        double s = 0;
                        for (int y = 0; y < 8; ++y) s += c[v][y] * tmp[y * 8 + u];
                        coef[v * 8 + u] = std::clamp(int(std::lround(s)), -2048, 2047);
                        f[v * 8 + u] = coef[v * 8 + u];
                    }
                // The reference inverse.
                for (int v = 0; v < 8; ++v)
                    for (int x = 0; x < 8; ++x) {
                        double s = 0;
                        for (int u = 0; u < 8; ++u) s += c[u][x] * f[v * 8 + u];
                        tmp[v * 8 + x] = s;
                    }
                std::int32_t ours[64];
                jpeg::detail::IdctCore(coef, ours);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        double s = 0;
                        for (int v = 0; v < 8; ++v) s += c[v][y] * tmp[v * 8 + x];
                        const int ref = std::clamp(int(std::lround(s)), -256, 255);
                        const int got = std::clamp(ours[y * 8 + x] - 128, -256, 255);
                        const int e = got - ref;
                        peak = std::max(peak, std::abs(e));
                        errSum[y * 8 + x] += e;
                        errSq[y * 8 + x] += e * e;
                    }
            }
            double totalSum = 0, totalSq = 0, worstMean = 0, worstSq = 0;
            for (int i = 0; i < 64; ++i) {
                worstMean = std::max(worstMean, std::abs(errSum[i]) / kBlocks);
                worstSq = std::max(worstSq, errSq[i] / kBlocks);
                totalSum += errSum[i];
                totalSq += errSq[i];
            }
            EXPECT_LE(peak, 1);
            EXPECT_LE(worstSq, 0.06);
            EXPECT_LE(totalSq / (64.0 * kBlocks), 0.02);
            EXPECT_LE(worstMean, 0.015);
            EXPECT_LE(std::abs(totalSum) / (64.0 * kBlocks), 0.0015);
        }
    }
    // All zero in, all zero out.
    std::int32_t zero[64] = {}, out[64];
    jpeg::detail::IdctCore(zero, out);
    for (int v : out) EXPECT_EQ(v, 128);
}

// The vector transform computes the plain one's integers, extreme
// coefficients and tables included.
TEST(JpegDecode, VectorTransformAgreesWithPlain) {
    std::mt19937 random(3);
    for (int b = 0; b < 2000; ++b) {
        alignas(32) std::int16_t coef[64];
        alignas(32) std::uint16_t q[64];
        const int kind = b % 4;
        for (int i = 0; i < 64; ++i) {
            coef[i] = kind == 0   ? std::int16_t(int(random() % 65536) - 32768)
                      : kind == 1 ? std::int16_t(int(random() % 2047) - 1023)
                                  : std::int16_t(i < 10 ? int(random() % 201) - 100 : 0);
            q[i] = kind == 0 ? std::uint16_t(random()) : std::uint16_t(1 + random() % 255);
        }
        std::uint8_t a[8 * 16], v[8 * 16];
        alignas(32) std::int16_t copy[64];
        std::memcpy(copy, coef, sizeof copy);
        jpeg::detail::IdctPlain(copy, q, a, 16);
        for (std::int16_t c : copy) ASSERT_EQ(c, 0);  // the block is left clear
#if defined(__x86_64__)
        using Idct = void (*)(std::int16_t*, const std::uint16_t*, std::uint8_t*, std::size_t);
        std::vector<Idct> vector = {jpeg::detail::IdctSse2};
        if (jpeg::BestKernels() == jpeg::Kernels::Avx2) {
            vector.push_back(jpeg::detail::Idct16Avx2);
            EXPECT_EQ(jpeg::detail::NonzeroAvx2(coef), jpeg::detail::NonzeroPlain(coef));
        }
        for (const Idct idct : vector) {
            std::memcpy(copy, coef, sizeof copy);
            idct(copy, q, v, 16);
            for (std::int16_t c : copy) ASSERT_EQ(c, 0);
            for (int r = 0; r < 8; ++r)
                ASSERT_EQ(std::memcmp(a + 16 * r, v + 16 * r, 8), 0) << "block " << b;
        }
        // Two at once, each half its own block: this one and a shifted copy.
        using Pair = void (*)(std::int16_t*, const std::uint16_t*, std::uint8_t*, std::size_t,
                              std::int16_t*, const std::uint16_t*, std::uint8_t*, std::size_t);
        std::vector<Pair> pairs = {jpeg::detail::IdctPairSse2};
        if (jpeg::BestKernels() == jpeg::Kernels::Avx2) pairs.push_back(jpeg::detail::IdctPairAvx2);
        alignas(32) std::int16_t other[64];
        std::uint16_t q2[64];
        for (int i = 0; i < 64; ++i) {
            other[i] = std::int16_t(coef[(i + 7) % 64] / 2);
            q2[i] = q[(i + 3) % 64];
        }
        std::uint8_t a2[8 * 16], v2[8 * 16];
        std::memcpy(copy, other, sizeof copy);
        jpeg::detail::IdctPlain(copy, q2, a2, 16);
        for (const Pair idct2 : pairs) {
            alignas(32) std::int16_t x[64], y[64];
            std::memcpy(x, coef, sizeof x);
            std::memcpy(y, other, sizeof y);
            idct2(x, q, v, 16, y, q2, v2, 16);
            for (int i = 0; i < 64; ++i) ASSERT_TRUE(x[i] == 0 && y[i] == 0);
            for (int r = 0; r < 8; ++r) {
                ASSERT_EQ(std::memcmp(a + 16 * r, v + 16 * r, 8), 0) << "pair, block " << b;
                ASSERT_EQ(std::memcmp(a2 + 16 * r, v2 + 16 * r, 8), 0) << "pair, block " << b;
            }
        }
#endif
    }
}

// ---- memory ----

// A header alone: SOI, a quantization table, both Huffman tables, the frame
// and the scan.
Bytes Header(int w, int h, bool progressive, const std::vector<std::uint8_t>& sampling) {
    Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    for (int i = 0; i < 64; ++i) f.push_back(1);
    const auto table = [&](std::uint8_t cls) {
        Bytes t = {0xFF, 0xC4, 0x00, 0x14, cls, 1};
        for (int i = 1; i < 16; ++i) t.push_back(0);
        t.push_back(0);
        f.insert(f.end(), t.begin(), t.end());
    };
    table(0x00);
    table(0x10);
    const int n = int(sampling.size());
    Bytes sof = {0xFF,
                 std::uint8_t(progressive ? 0xC2 : 0xC0),
                 0,
                 std::uint8_t(8 + 3 * n),
                 8,
                 std::uint8_t(h >> 8),
                 std::uint8_t(h),
                 std::uint8_t(w >> 8),
                 std::uint8_t(w),
                 std::uint8_t(n)};
    for (int i = 0; i < n; ++i) {
        sof.push_back(std::uint8_t(i + 1));
        sof.push_back(sampling[std::size_t(i)]);
        sof.push_back(0);
    }
    f.insert(f.end(), sof.begin(), sof.end());
    const int ns = progressive ? n : n;
    Bytes sos = {0xFF, 0xDA, 0, std::uint8_t(6 + 2 * ns), std::uint8_t(ns)};
    for (int i = 0; i < ns; ++i) {
        sos.push_back(std::uint8_t(i + 1));
        sos.push_back(0);
    }
    sos.push_back(0);
    sos.push_back(progressive ? 0 : 63);
    sos.push_back(0);
    f.insert(f.end(), sos.begin(), sos.end());
    return f;
}

// The refinement kernels on random streams of a table in which every code
// is one they take (runs with one magnitude bit, end-of-band runs, runs of
// sixteen): the vector one, which gathers a block's correction bits, leaves
// the coefficients and the reader as the plain one does, also where a block
// has more coefficients to correct than the reader holds bits at once.
TEST(JpegDecode, RefinementKernelsAgree) {
#if defined(__x86_64__)
    if (jpeg::BestKernels() != jpeg::Kernels::Avx2) GTEST_SKIP() << "no AVX2";
    std::uint8_t counts[16] = {};
    counts[4] = 32;  // 32 codes of five bits: every bit pattern decodes
    std::uint8_t symbols[32];
    for (int r = 0; r < 16; ++r) symbols[r] = std::uint8_t(r << 4 | 1);
    for (int r = 0; r < 15; ++r) symbols[16 + r] = std::uint8_t(r << 4);
    symbols[31] = 0xF0;
    static jpeg::detail::HuffTable table;
    ASSERT_TRUE(jpeg::detail::BuildHuffTable(counts, symbols, 32, false, table));
    const auto used = [](const jpeg::detail::BitReader& r) {
        return 8 * std::int64_t(r.pos) + r.fake - r.count;
    };
    std::mt19937 random(5);
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        Bytes data(64);
        for (std::uint8_t& b : data) b = std::uint8_t(random() % 255);  // no marker
        const int al = int(random() % 3), p1 = 1 << al;
        const int ss = 1 + int(random() % 8), se = trial % 2 ? 63 : ss + int(random() % (64 - ss));
        // Most of the band non-zero, some of it already with the bit set.
        alignas(32) std::int16_t coef[64] = {};
        const int density = trial % 4 == 0 ? 100 : int(random() % 100);
        for (int i = 1; i < 64; ++i) {
            if (int(random() % 100) >= density) continue;
            int v = (1 + int(random() % 40)) * 2 * p1 + (random() % 5 == 0 ? p1 : 0);
            coef[i] = std::int16_t(random() % 2 ? v : -v);
        }
        jpeg::detail::BitReader plainReader;
        plainReader.Start(data.data(), data.size(), 0);
        // Some bits used already, so that refills leave the reader at every count.
        plainReader.Bits(1 + int(random() % 16));
        jpeg::detail::BitReader vectorReader = plainReader;
        int plainRun = trial % 3 == 0 ? int(random() % 4) : 0, vectorRun = plainRun;
        alignas(32) std::int16_t plain[64], vector[64];
        std::memcpy(plain, coef, sizeof coef);
        std::memcpy(vector, coef, sizeof coef);
        for (int block = 0; block < 3; ++block) {
            const bool a =
                jpeg::detail::AcRefinePlain(plainReader, table, ss, se, al, plainRun, plain);
            const bool b =
                jpeg::detail::AcRefineAvx2(vectorReader, table, ss, se, al, vectorRun, vector);
            ASSERT_EQ(a, b);
            ASSERT_EQ(std::memcmp(plain, vector, sizeof plain), 0) << "block " << block;
            ASSERT_EQ(plainRun, vectorRun);
            // The same bits used, whenever each refilled.
            ASSERT_EQ(used(plainReader), used(vectorReader));
            ASSERT_EQ(plainReader.Overrun(), vectorReader.Overrun());
            if (!a) break;
        }
    }
#else
    GTEST_SKIP() << "no vector kernels";
#endif
}

TEST(JpegDecode, MemoryOfAPhoneSizedPhoto) {
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::uint64_t coefs420 = 4032ull * 3024 * 3 / 2 * 2;
    struct Row {
        const char* name;
        bool progressive;
        std::vector<std::uint8_t> sampling;
        std::uint64_t coefficients;
    };
    const Row rows[] = {
        {"420", false, {0x22, 0x11, 0x11}, 0},
        {"444", false, {0x11, 0x11, 0x11}, 0},
        {"grey", false, {0x11}, 0},
        {"progressive 420", true, {0x22, 0x11, 0x11}, coefs420},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto info = jpeg::ReadJpegInfo(Header(4032, 3024, r.progressive, r.sampling));
        ASSERT_TRUE(info) << jpeg::ErrorName(info.error());
        EXPECT_GE(info->workBytes, r.coefficients);
        EXPECT_LE(info->workBytes, r.coefficients + kMiB);
        // The promise is the limit's measure.
        codec::Limits tight;
        tight.maxAllocBytes = info->workBytes - 1;
        EXPECT_EQ(jpeg::ReadJpegInfo(Header(4032, 3024, r.progressive, r.sampling), tight).error(),
                  DecodeError::MemoryLimit);
    }
}

// ---- damage and limits ----

const Bytes& CorpusFile(const std::string& name) {
    for (const File& f : Corpus())
        if (f.name == name) return f.bytes;
    static const Bytes none;
    ADD_FAILURE() << name;
    return none;
}

// Where the first scan's entropy data starts.
std::size_t FirstScanData(const Bytes& f) {
    std::size_t p = 2;
    while (p + 4 <= f.size()) {
        const std::size_t len = std::size_t(f[p + 2]) << 8 | f[p + 3];
        if (f[p + 1] == 0xDA) return p + 2 + len;
        p += 2 + len;
    }
    return f.size();
}

// JFIF allows only YCbCr, so an Adobe segment's RGB beside it does not
// count; a JFIF identifier without the rest of its header is no JFIF segment.
TEST(JpegDecode, JfifOutranksTheAdobeTransform) {
    const auto afterSoi = [](const Bytes& file, const Bytes& segment) {
        Bytes out = file;
        out.insert(out.begin() + 2, segment.begin(), segment.end());
        return out;
    };
    const Bytes adobeRgb = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
    const Bytes bareJfif = {0xFF, 0xE0, 0, 7, 'J', 'F', 'I', 'F', 0};
    const struct {
        Bytes file;
        jpeg::ColourModel colour;
    } cases[] = {
        {afterSoi(CorpusFile("444 q95 75x41"), adobeRgb), jpeg::ColourModel::YCbCr},
        {afterSoi(CorpusFile("rgb 75x41"), bareJfif), jpeg::ColourModel::Rgb},
    };
    for (const auto& c : cases) {
        const Ours ours = Decode(c.file);
        ASSERT_EQ(ours.info, DecodeError::None);
        EXPECT_EQ(ours.header.colour, c.colour);
        const Decoded want = Oracle(c.file);
        ASSERT_TRUE(want.ok);
        EXPECT_GE(Psnr(ours, want), 45.0);
    }
}

TEST(JpegDecode, StreamsCutShortGiveWhatIsThere) {
    for (const char* name : {"420 q85 133x97", "progressive 133x97", "restart rows 133x97"}) {
        SCOPED_TRACE(name);
        const Bytes& full = CorpusFile(name);
        const std::size_t scan = FirstScanData(full);
        for (std::size_t cut = 0; cut < full.size(); cut += 1 + cut / 16) {
            SCOPED_TRACE(cut);
            const Bytes part(full.begin(), full.begin() + std::ptrdiff_t(cut));
            const Ours o = Decode(part);
            if (cut < 2) {
                EXPECT_EQ(o.info, DecodeError::NotJpeg);
            } else if (cut < scan) {
                EXPECT_EQ(o.info, DecodeError::Truncated);
            } else {
                ASSERT_EQ(o.info, DecodeError::None);
                EXPECT_EQ(o.decode, DecodeError::CutShort);
            }
        }
        // Without its EOI a picture is whole but its end is missing.
        const Bytes noEoi(full.begin(), full.end() - 2);
        const Ours o = Decode(noEoi);
        EXPECT_EQ(o.decode, DecodeError::CutShort);
        EXPECT_TRUE(o.bgra == Decode(full).bgra);
    }
    // The top of a cut sequential picture is already the whole one's.
    const Bytes& full = CorpusFile("444 q95 133x97");
    const Bytes half(full.begin(), full.begin() + std::ptrdiff_t(full.size() / 2));
    const Ours whole = Decode(full), cut = Decode(half);
    ASSERT_EQ(cut.decode, DecodeError::CutShort);
    const std::size_t rowBytes = 133 * 4;
    EXPECT_TRUE(std::equal(whole.bgra.end() - 16 * rowBytes, whole.bgra.end(),
                           cut.bgra.end() - 16 * rowBytes));
}

TEST(JpegDecode, ADamagedIntervalResynchronisesAtTheNextRestart) {
    const Bytes& clean = CorpusFile("restart rows 133x97");
    const Ours want = Decode(clean);
    // Garble the third interval (MCU row 2): from its RST1 on to RST2.
    std::vector<std::size_t> rst;
    for (std::size_t i = FirstScanData(clean); i + 1 < clean.size(); ++i)
        if (clean[i] == 0xFF && clean[i + 1] >= 0xD0 && clean[i + 1] <= 0xD7) rst.push_back(i);
    ASSERT_GE(rst.size(), 4u);
    // All one bits (stuffed FF bytes): no Huffman code is all ones.
    Bytes bad = clean;
    for (std::size_t i = rst[1] + 2; i + 1 < rst[2]; i += 2) {
        bad[i] = 0xFF;
        bad[i + 1] = 0x00;
    }
    const Ours got = Decode(bad);
    EXPECT_EQ(got.decode, DecodeError::Damaged);
    // MCU rows of 16 lines; chroma smoothing reaches 1 line into each neighbour.
    const std::size_t row = 133 * 4;
    const auto same = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (!std::equal(OurPixel(want, 0, y), OurPixel(want, 0, y) + row, OurPixel(got, 0, y)))
                return false;
        return true;
    };
    EXPECT_TRUE(same(0, 31));
    EXPECT_TRUE(same(49, 97));
    // The damaged interval is grey.
    for (int y = 34; y < 46; ++y)
        for (int x = 0; x < 133; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(OurPixel(got, x, y)[c], 128, 1) << x << "," << y;
    // Bytes the decode does not use before a restart marker are passed
    // over, as common decoders do: the interval's MCUs are all there.
    Bytes extra = clean;
    extra.insert(extra.begin() + std::ptrdiff_t(rst[2]), {0x12, 0x34});
    const Ours passed = Decode(extra);
    EXPECT_EQ(passed.decode, DecodeError::None);
    EXPECT_TRUE(passed.bgra == want.bgra);
}

namespace {

// A stream libjpeg-turbo decodes without a warning: the reader decodes it
// whole too and agrees; where `clean` is given, exactly as it decodes that.
void ExpectReadAsLibjpegReadsIt(const Bytes& f, const Bytes* clean = nullptr) {
    const Decoded want = Oracle(f);
    ASSERT_TRUE(want.ok);
    ASSERT_EQ(want.warnings, 0);
    const Ours got = Decode(f);
    ASSERT_EQ(got.info, DecodeError::None) << jpeg::ErrorName(got.info);
    EXPECT_EQ(got.decode, DecodeError::None) << jpeg::ErrorName(got.decode);
    if (clean != nullptr) {
        EXPECT_EQ(got.bgra, Decode(*clean).bgra);
    }
    EXPECT_GE(Psnr(got, want), 45.0);
}

}  // namespace

// Streams that break a rule of the entropy coding without losing a block,
// which common decoders take as they come (found by the differential
// fuzzer): a run past the end of a sequential block, a run past the end of a
// progressive band, whole bytes left between a scan's last MCU and the next
// marker, a sequential component scanned twice (of two pictures: the later
// scan's blocks stand). They decode whole, as libjpeg-turbo decodes them
// without a warning.
TEST(JpegDecode, RunsPastTheEndAndBytesAfterAScanAreTaken) {
    for (const char* name : {"run-past-block.jpg", "run-past-band.jpg", "bytes-after-scan.jpg",
                             "rescanned-component.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadFile(fs::path(PW_SOURCE_DIR) / "tests/fixtures/jpeg" / name);
        ASSERT_FALSE(file.empty());
        ExpectReadAsLibjpegReadsIt(file);
    }
}

// A frame that gives two components one id, and a scan that names both by
// it: the scan's components pair with the frame's in order.
TEST(JpegDecode, ARepeatedComponentIdPairsInOrder) {
    const Bytes& clean = CorpusFile("444 q95 75x41");
    const auto find = [&](std::uint8_t marker) {
        std::size_t p = 2;
        while (p + 4 <= clean.size() && clean[p + 1] != marker)
            p += 2 + (std::size_t(clean[p + 2]) << 8 | clean[p + 3]);
        return p;
    };
    Bytes f = clean;
    f[find(0xC0) + 13] = f[find(0xDA) + 7] = 1;  // the second component's id in both
    ExpectReadAsLibjpegReadsIt(f, &clean);
}

// A stream without Huffman tables, as Motion JPEG frames come: the scans
// take the typical tables (cjpeg writes those unless it optimizes).
TEST(JpegDecode, HuffmanTablesLeftOutAreTheTypicalOnes) {
    const Bytes& clean = CorpusFile("420 q85 133x97");
    Bytes f(clean.begin(), clean.begin() + 2);
    std::size_t p = 2;
    for (; p + 4 <= clean.size() && clean[p + 1] != 0xDA;) {
        const std::size_t next = p + 2 + (std::size_t(clean[p + 2]) << 8 | clean[p + 3]);
        if (clean[p + 1] != 0xC4)
            f.insert(f.end(), clean.begin() + std::ptrdiff_t(p),
                     clean.begin() + std::ptrdiff_t(next));
        p = next;
    }
    f.insert(f.end(), clean.begin() + std::ptrdiff_t(p), clean.end());
    ASSERT_LT(f.size(), clean.size());
    ExpectReadAsLibjpegReadsIt(f, &clean);
}

// APPn, COM and DNL with a length of 0 or 1: empty segments, before the
// frame and between the scans, as common decoders read them.
TEST(JpegDecode, ShortApplicationSegmentsAreEmpty) {
    const Bytes& clean = CorpusFile("progressive 133x97");
    // The second scan's marker (FF DA stands nowhere else in the file).
    std::size_t second = 0;
    for (std::size_t p = 2, scans = 0; p + 1 < clean.size() && second == 0; ++p)
        if (clean[p] == 0xFF && clean[p + 1] == 0xDA && ++scans == 2) second = p;
    ASSERT_NE(second, 0u);
    Bytes f(clean.begin(), clean.begin() + 2);
    f.insert(f.end(), {0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x01});
    f.insert(f.end(), clean.begin() + 2, clean.begin() + std::ptrdiff_t(second));
    f.insert(f.end(), {0xFF, 0xEA, 0x00, 0x01, 0xFF, 0xDC, 0x00, 0x00});
    f.insert(f.end(), clean.begin() + std::ptrdiff_t(second), clean.end());
    ExpectReadAsLibjpegReadsIt(f, &clean);
}

// A decode that gives a picture writes every byte of it, whatever the
// caller's memory held before (the image object hands the reader pixels it
// has not cleared): whole streams of every kind, streams cut short in their
// first scan and at the second, a damaged interval, and a progressive file
// whose scans end before its chroma came (left grey).
TEST(JpegDecode, APictureWritesEveryByte) {
    const auto cutAt = [](const Bytes& f, std::size_t at, bool eoi) {
        Bytes part(f.begin(), f.begin() + std::ptrdiff_t(std::min(at, f.size())));
        if (eoi) part.insert(part.end(), {0xFF, 0xD9});
        return part;
    };
    // Where the second scan's header starts (the end for a single scan).
    const auto secondScan = [](const Bytes& f) {
        for (std::size_t i = FirstScanData(f); i + 1 < f.size(); ++i)
            if (f[i] == 0xFF && f[i + 1] == 0xDA) return i;
        return f.size();
    };
    std::vector<std::pair<std::string, Bytes>> streams;
    for (const File& f : Corpus()) {
        streams.push_back({f.name, f.bytes});
        const std::size_t scan = FirstScanData(f.bytes);
        streams.push_back({f.name + " cut in its first scan",
                           cutAt(f.bytes, scan + (f.bytes.size() - scan) / 5, false)});
        streams.push_back(
            {f.name + " ended at its second scan", cutAt(f.bytes, secondScan(f.bytes), true)});
    }
    Bytes damaged = CorpusFile("restart rows 133x97");
    for (std::size_t i = FirstScanData(damaged) + 40; i < FirstScanData(damaged) + 80; ++i)
        damaged[i] = 0xFF;
    streams.push_back({"damaged interval", damaged});
    for (const auto& [name, file] : streams) {
        SCOPED_TRACE(name);
        const auto info = jpeg::ReadJpegInfo(file);
        if (!info) continue;
        Bytes first, second;
        DecodeError errors[2];
        for (int t = 0; t < 2; ++t) {
            Bytes& px = t == 0 ? first : second;
            px.assign(std::size_t(info->width) * info->height * 4, t == 0 ? 0x00 : 0xFF);
            errors[t] =
                jpeg::DecodeJpeg(file, *info, {px.data(), px.size(), info->width, info->height});
        }
        ASSERT_EQ(errors[0], errors[1]);
        if (jpeg::HasPicture(errors[0])) {
            EXPECT_TRUE(first == second);
        }
    }
}

TEST(JpegDecode, FlippedBytesNeverCrash) {
    std::mt19937 random(11);
    for (const char* name : {"420 q85 133x97", "progressive 133x97", "restart blocks 133x97",
                             "successive approximation 75x41", "ycck 75x41"}) {
        const Bytes& clean = CorpusFile(name);
        for (int t = 0; t < 60; ++t) {
            Bytes bad = clean;
            const int flips = 1 + t % 4;
            for (int i = 0; i < flips; ++i)
                bad[random() % bad.size()] ^= std::uint8_t(1 + random() % 255);
            const Ours o = Decode(bad);
            if (o.info != DecodeError::None) {
                EXPECT_FALSE(jpeg::IsOverLimit(o.info)) << jpeg::ErrorName(o.info);
            } else {
                EXPECT_FALSE(jpeg::IsOverLimit(o.decode));
            }
        }
    }
}

// Edits of a small baseline file, each with the error it must give.
TEST(JpegDecode, MalformedHeadersAreNamed) {
    const Bytes& base = CorpusFile("444 q95 75x41");
    const auto find = [&](std::uint8_t marker) {
        for (std::size_t p = 2; p + 4 <= base.size();) {
            if (base[p + 1] == marker) return p;
            p += 2 + (std::size_t(base[p + 2]) << 8 | base[p + 3]);
        }
        return base.size();
    };
    const std::size_t sof = find(0xC0), sos = find(0xDA), dht = find(0xC4), dqt = find(0xDB);
    ASSERT_LT(sos, base.size());
    struct Edit {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        DecodeError want;
    };
    const Edit edits[] = {
        {"no SOI", 1, 0xD9, DecodeError::NotJpeg},
        {"second SOI", dqt + 1, 0xD8, DecodeError::BadMarker},
        {"FF 00 between segments", dqt + 1, 0x00, DecodeError::BadMarker},
        {"junk between segments", dqt, 0x12, DecodeError::BadMarker},
        {"segment length 1", dqt + 3, 0x01, DecodeError::BadSegment},
        {"length past the end", dqt + 2, 0xFF, DecodeError::Truncated},
        {"quantization table 5", dqt + 4, 0x05, DecodeError::BadTable},
        {"16-bit quantization table too short", dqt + 4, 0x10, DecodeError::BadTable},
        {"Huffman class 2", dht + 4, 0x20, DecodeError::BadTable},
        {"Huffman code overfull", dht + 5, 0x03, DecodeError::BadTable},
        {"12-bit samples", sof + 4, 12, DecodeError::TwelveBit},
        {"precision 9", sof + 4, 9, DecodeError::BadFrame},
        {"lossless", sof + 1, 0xC3, DecodeError::Lossless},
        {"hierarchical", sof + 1, 0xC5, DecodeError::Hierarchical},
        {"arithmetic", sof + 1, 0xC9, DecodeError::Arithmetic},
        {"height 0", sof + 5, 0, DecodeError::None},  // with the next edit below
        {"width 0", sof + 7, 0, DecodeError::None},
        {"sampling 5", sof + 11, 0x51, DecodeError::BadFrame},
        {"quant table 4 in frame, used", sof + 12, 4, DecodeError::MissingTable},
        // Taken, as common decoders take it; the scan's id 2 is gone then.
        {"same id twice", sof + 13, 1, DecodeError::BadScan},
        {"scan of an unknown component", sos + 5, 9, DecodeError::BadScan},
        {"scan of too many components", sos + 4, 4, DecodeError::BadScan},
        {"scan with Huffman table 3", sos + 6, 0x33, DecodeError::MissingTable},
        {"scan with Huffman table 5", sos + 6, 0x55, DecodeError::BadScan},
        {"scan before the frame", sof + 1, 0xFE, DecodeError::NoFrame},
    };
    for (const Edit& e : edits) {
        if (e.want == DecodeError::None) continue;
        SCOPED_TRACE(e.name);
        Bytes f = base;
        f[e.at] = e.value;
        EXPECT_EQ(Decode(f).info, e.want) << jpeg::ErrorName(Decode(f).info);
    }
    // Both bytes of a size: a height of 0 waits for DNL, a width of 0 is wrong.
    Bytes f = base;
    f[sof + 5] = f[sof + 6] = 0;
    EXPECT_EQ(Decode(f).info, DecodeError::UndefinedHeight);
    f = base;
    f[sof + 7] = f[sof + 8] = 0;
    EXPECT_EQ(Decode(f).info, DecodeError::BadFrame);
    // The end before a frame or before a scan.
    EXPECT_EQ(Decode({0xFF, 0xD8, 0xFF, 0xD9}).info, DecodeError::NoFrame);
    f.assign(base.begin(), base.begin() + std::ptrdiff_t(sos));
    f.push_back(0xFF);
    f.push_back(0xD9);
    EXPECT_EQ(Decode(f).info, DecodeError::NoScan);
    // Two components name no colour model.
    EXPECT_EQ(Decode(Header(16, 16, false, {0x11, 0x11})).info, DecodeError::BadColour);
}

TEST(JpegDecode, ProgressiveScansOutOfOrderAreRefused) {
    const Bytes& base = CorpusFile("progressive 75x41");
    std::vector<std::size_t> scans;
    for (std::size_t p = 2; p + 4 <= base.size();) {
        if (base[p + 1] == 0xDA) {
            scans.push_back(p);
            break;
        }
        p += 2 + (std::size_t(base[p + 2]) << 8 | base[p + 3]);
    }
    ASSERT_EQ(scans.size(), 1u);
    const std::size_t sos = scans[0];
    const int ns = base[sos + 4];
    const std::size_t ahal = sos + 5 + 2 * std::size_t(ns) + 2;
    struct Edit {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        DecodeError want;
    };
    const Edit edits[] = {
        {"refinement first", ahal, 0x21, DecodeError::BadProgression},
        {"refinement by two bits", ahal, 0x31, DecodeError::BadProgression},
        {"AC before DC", ahal - 1, 5, DecodeError::BadScan},  // Se > 0 with Ss = 0
        {"Al 14", ahal, 0x0E, DecodeError::BadScan},
        {"DC scan naming AC table 5", sos + 6, 0x05, DecodeError::None},  // it codes no AC
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        Bytes f = base;
        f[e.at] = e.value;
        EXPECT_EQ(Decode(f).info, e.want) << jpeg::ErrorName(Decode(f).info);
    }
}

// A progressive grey block coded in one scan for its DC term and then one
// per AC coefficient and bit: `levels` bits of each. Every scan holds one
// code: zero, or the end of the band.
Bytes ManyScans(int levels) {
    Bytes f = Header(8, 8, true, {0x11});
    f.push_back(0x7F);
    for (int level = 0; level < levels; ++level) {
        for (std::uint8_t k = 1; k < 64; ++k) {
            const int ah = level == 0 ? 0 : 14 - level, al = 13 - level;
            const Bytes sos = {0xFF, 0xDA, 0, 8, 1, 1, 0, k, k, std::uint8_t(ah << 4 | al), 0x7F};
            f.insert(f.end(), sos.begin(), sos.end());
        }
    }
    f.push_back(0xFF);
    f.push_back(0xD9);
    return f;
}

TEST(JpegDecode, ScansBeyondTheLimitAreRefused) {
    EXPECT_EQ(Decode(ManyScans(4)).decode, DecodeError::None);  // 253 scans
    const Ours o = Decode(ManyScans(5));                        // 316
    EXPECT_EQ(o.info, DecodeError::None);
    EXPECT_EQ(o.decode, DecodeError::ScanLimit);
}

TEST(JpegDecode, LimitsAndTheCallersPixels) {
    const Bytes& f = CorpusFile("420 q85 133x97");
    codec::Limits narrow;
    narrow.maxWidth = 132;
    EXPECT_EQ(Decode(f, narrow).info, DecodeError::TooLarge);
    codec::Limits few;
    few.maxPixels = 133 * 97 - 1;
    EXPECT_EQ(Decode(f, few).info, DecodeError::TooLarge);
    codec::Limits mem;
    mem.maxAllocBytes = 1000;
    EXPECT_EQ(Decode(f, mem).info, DecodeError::MemoryLimit);
    EXPECT_TRUE(jpeg::IsOverLimit(DecodeError::MemoryLimit));
    EXPECT_FALSE(jpeg::IsOverLimit(DecodeError::CutShort));

    const auto info = jpeg::ReadJpegInfo(f);
    ASSERT_TRUE(info);
    Bytes px(133 * 97 * 4);
    codec::PixelSpan wrong{px.data(), px.size() - 1, 133, 97};
    EXPECT_EQ(jpeg::DecodeJpeg(f, *info, wrong), DecodeError::BadOutput);
    jpeg::Info other = *info;
    other.width = 97;
    codec::PixelSpan swapped{px.data(), px.size(), 97, 133};
    EXPECT_EQ(jpeg::DecodeJpeg(f, other, swapped), DecodeError::BadOutput);
}

}  // namespace
