// The header probe: each format's good header, damage and limits, the
// loader's order (TGA's weak recognition last), each format's size rule at
// its boundaries, and agreement with what the loader itself makes of the
// same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/picture_probe.h"
#include "tests/unit/codecs/jpeg_builder.h"
#include "tests/unit/codecs/picture_builder.h"
#include "tests/unit/codecs/png_builder.h"
#include "tests/unit/codecs/test_paths.h"

namespace {

using namespace picturetest;
using codec::PictureFormat;
using codec::ProbeError;

// Checks the header probe in three ways: against a table of built pictures, against the loader on
// the same bytes, and by calling the size rules directly. Cases() builds the table, and the first
// two tests walk it, so a new row normally faces both the expected answer and the loader.
// ExpectLoaderAgrees does the comparison with cAlphaDIB and is shared with the corpus test, which
// feeds it files from disk. The last test needs no picture bytes, so it can try sizes and limits
// that the table does not reach.
struct Want {
    PictureFormat format;
    std::uint32_t width, height;
    ProbeError error;
};

// One row of the table. The settings come last and have a default, so that a row names them only
// when it needs its own limits or icon wish.
struct Case {
    const char* name;
    Bytes bytes;
    Want want;
    codec::ProbeSettings settings = {};
};

// Builds the table afresh on each call and returns it by value. Rows marked as accepted need not
// be decodable: several hold a header and little else, since the probe answers from the header
// while the loader may still refuse them.
std::vector<Case> Cases() {
    using jpegtest::File;
    using jpegtest::Frame;
    constexpr auto kPng = PictureFormat::Png;
    constexpr auto kGif = PictureFormat::Gif;
    constexpr auto kIco = PictureFormat::Icon;
    constexpr auto kBmp = PictureFormat::Bmp;
    constexpr auto kJpeg = PictureFormat::Jpeg;
    constexpr auto kTga = PictureFormat::Tga;
    constexpr auto kWebp = PictureFormat::Webp;
    constexpr auto kUnknown = PictureFormat::Unknown;
    constexpr auto kOk = ProbeError::None;
    // Rows with this error keep the size that was read. They stand just past a boundary: 8191 x
    // 8193 is 67108863 pixels and passes, 8192 x 8192 is one more and fails. For the TGA rows,
    // 32767 x 2048 is 67106816 and passes, while 2049 rows make 67139583.
    constexpr auto kLarge = ProbeError::TooLarge;
    // Rows with this error expect a size of 0 x 0, even where the header held one. The cut BMP
    // shows how fine the check is: 4 pixels of 24 bits make a 12-byte row, three rows need 36
    // bytes after the 54 of the header, and the row supplies 35.
    constexpr auto kDamaged = ProbeError::Damaged;
    // The size may or may not survive this error. The 3 x 2 core BMP keeps it, being 26 header
    // bytes plus two 12-byte rows, 50 in all and so under 54; the JPEG with a frame height of 0
    // reports 0 x 0.
    constexpr auto kUnsupported = ProbeError::Unsupported;
    // Goes with the unknown format and 0 x 0. A TGA one byte short lands here and not among the
    // damaged: 3 x 2 at three bytes a pixel needs 18, and the row gives 17.
    constexpr auto kNo = ProbeError::NotRecognised;

    const Bytes png = PngFile(6, 4);
    Bytes badCrc = png;
    // Offset 29 is 8 bytes of signature, 4 of length, 4 of type and 13 of header data.
    badCrc[29] ^= 1;  // IHDR's CRC
    Bytes bitDepth3 = PngFile(6, 4);
    // Offset 24 is the bit depth, after the signature, the chunk's length and type, and two 4-byte
    // sizes. The CRC is left stale, which the probe does not mind, so the refusal comes from the
    // depth alone.
    bitDepth3[24] = 3;
    codec::ProbeSettings narrow;
    // One below the 101-pixel width of the PNG and WebP rows that use it, so only the caller's
    // limit can refuse them.
    narrow.limits.maxWidth = 100;
    codec::ProbeSettings small16;
    // A wish, not a limit: rows with it are still compared with the loader, which is given the
    // same wish.
    small16.iconWidth = small16.iconHeight = 16;
    codec::ProbeSettings shortScan;
    // Too few bytes for the marker walk to reach the frame header, so the row expects the scan
    // limit and not damage.
    shortScan.jpegLimits.maxScanBytes = 20;

    // 64 x 64 is exactly the 4096 pixels up to which PngFile builds a whole picture, so the depth
    // is the one thing wrong with this entry.
    Bytes badIhdrEntry = PngFile(64, 64);
    badIhdrEntry[24] = 3;
    Bytes cutDirectory = IconFile(1, {Bitmap32(16, 16)});
    // A directory of one entry ends at 6 + 16 = 22, so 20 bytes cut the entry itself. The row
    // expects the file to go unrecognised, not to be called a damaged icon.
    cutDirectory.resize(20);

    // A TGA whose ID field makes it start "BM": a BMP of width 0 to the BMP
    // reader, which refuses it, so the TGA reader takes it.
    Bytes bmTga = TgaFile(2, 3, 2, Bytes(18, 9), 'B', 'M');
    // A TGA whose first bytes are a JPEG's SOI: the marker walk fails at once.
    const Bytes soiTga = TgaFile(2, 3, 2, Bytes(18, 9), 0xFF, 0xD8);

    // The cut rows stop at chosen points. The GIF's descriptor starts at 13 + 6 = 19 and takes 10
    // bytes, so 25 ends inside it. The PNG's 30 bytes hold all of the IHDR data, which ends at 29,
    // but not its CRC: the CRC may be wrong, yet it must be there. The WebP's 22 bytes leave two
    // of the five header bytes that follow offset 20.
    return {
        {"PNG 6 x 4", png, {kPng, 6, 4, kOk}},
        {"PNG 30000 x 30000 grey", PngFile(30000, 30000, 8, 0), {kPng, 30000, 30000, kLarge}},
        {"PNG 8191 x 8193, the most pixels", PngFile(8191, 8193), {kPng, 8191, 8193, kOk}},
        {"PNG 8192 x 8192", PngFile(8192, 8192), {kPng, 8192, 8192, kLarge}},
        {"PNG over a caller's width limit", PngFile(101, 1), {kPng, 101, 1, kLarge}, narrow},
        {"PNG with a zero-length chunk first",
         pngtest::Build({{"zZzZ", {}, {}}, {"IHDR", pngtest::Ihdr(5, 7, 1, 0), {}}}),
         {kPng, 5, 7, kOk}},
        {"PNG with its CRCs unread", badCrc, {kPng, 6, 4, kOk}},
        {"PNG with tEXt first",
         pngtest::Build({{"tEXt", {'a', 0, 'b'}, {}}, {"IHDR", pngtest::Ihdr(5, 7, 8, 0), {}}}),
         {kPng, 0, 0, kDamaged}},
        {"PNG with IEND first", pngtest::Build({{"IEND", {}, {}}}), {kPng, 0, 0, kDamaged}},
        {"PNG with a 12-byte IHDR",
         pngtest::Build({{"IHDR", Head(pngtest::Ihdr(5, 7, 8, 0), 12), {}}}),
         {kPng, 0, 0, kDamaged}},
        {"PNG cut in IHDR", Head(png, 30), {kPng, 0, 0, kDamaged}},
        {"PNG signature alone", Head(png, 8), {kPng, 0, 0, kDamaged}},
        {"PNG of bit depth 3", bitDepth3, {kPng, 0, 0, kDamaged}},
        {"PNG of width 2^31", PngFile(0x80000000u, 1), {kPng, 0, 0, kDamaged}},

        {"GIF 20 x 10", GifFile(20, 10, 20, 10), {kGif, 20, 10, kOk}},
        {"GIF: the first image's size, not the screen's",
         GifFile(640, 480, 3, 2),
         {kGif, 3, 2, kOk}},
        {"GIF 8192 x 8191", GifFile(1, 1, 8192, 8191), {kGif, 8192, 8191, kOk}},
        {"GIF 65535 x 65535", GifFile(1, 1, 65535, 65535), {kGif, 65535, 65535, kLarge}},
        {"GIF of width 0", GifFile(1, 1, 0, 5), {kGif, 0, 0, kDamaged}},
        {"GIF without a colour table", GifFile(5, 5, 5, 5, 0), {kGif, 0, 0, kDamaged}},
        {"GIF cut in its descriptor", Head(GifFile(5, 5, 5, 5), 25), {kGif, 0, 0, kDamaged}},

        {"icon of one 48 x 48 entry", IconFile(1, {Bitmap32(48, 48)}), {kIco, 48, 48, kOk}},
        {"cursor", IconFile(2, {Bitmap32(32, 32)}), {PictureFormat::Cursor, 32, 32, kOk}},
        {"icon of 16 and 48: the wish of 256 takes 48",
         IconFile(1, {Bitmap32(16, 16), Bitmap32(48, 48)}),
         {kIco, 48, 48, kOk}},
        {"icon of 16 and 48: a wish of 16",
         IconFile(1, {Bitmap32(16, 16), Bitmap32(48, 48)}),
         {kIco, 16, 16, kOk},
         small16},
        {"icon entry of 256 (0 in the directory)",
         IconFile(1, {Bitmap32(16, 16), Bitmap32(256, 256)}),
         {kIco, 256, 256, kOk}},
        {"icon PNG entry 30000 x 30000, 256 in the directory",
         IconFile(1, {Bitmap32(16, 16), {0, 0, PngFile(30000, 30000, 8, 0)}}),
         {kIco, 30000, 30000, kLarge}},
        {"icon PNG entry 512 x 512",
         IconFile(1, {{0, 0, PngFile(512, 512)}}),
         {kIco, 512, 512, kOk}},
        {"icon PNG entry with a bad IHDR",
         IconFile(1, {{64, 64, badIhdrEntry}}),
         {kIco, 0, 0, kDamaged}},
        {"icon directory cut short", cutDirectory, {kUnknown, 0, 0, kNo}},

        {"BMP 24-bit 4 x 3", BmpFile(4, 3, 24), {kBmp, 4, 3, kOk}},
        {"BMP 32-bit top-down 2 x 2", BmpFile(2, -2, 32), {kBmp, 2, 2, kOk}},
        {"BMP 8-bit without its palette", BmpFile(4, 3, 8), {kBmp, 0, 0, kDamaged}},
        {"BMP core header 8 x 2", CoreBmpFile(8, 2), {kBmp, 8, 2, kOk}},
        // Without the 54 bytes of the fixed fields the loader gives it to the
        // platform alone.
        {"BMP core header under 54 bytes", CoreBmpFile(3, 2), {kBmp, 3, 2, kUnsupported}},
        {"BMP 24-bit 10000 x 10000, header only",
         BmpFile(10000, 10000, 24, false),
         {kBmp, 10000, 10000, kLarge}},
        {"BMP core header 65535 x 65535",
         CoreBmpFile(65535, 65535, false),
         {kBmp, 65535, 65535, kLarge}},
        {"BMP with a JPEG inside", BmpFile(640, 480, 0, false, 4), {kBmp, 640, 480, kUnsupported}},
        {"BMP with a JPEG of 30000 x 30000 inside",
         BmpFile(30000, 30000, 0, false, 4),
         {kBmp, 30000, 30000, kLarge}},
        {"BMP of width 0", BmpFile(0, 3, 24), {kBmp, 0, 0, kDamaged}},
        {"BMP of 20 bytes", Head(BmpFile(4, 3, 24), 20), {kBmp, 0, 0, kDamaged}},
        {"BMP rows cut short", Head(BmpFile(4, 3, 24), 54 + 35), {kBmp, 0, 0, kDamaged}},

        {"JPEG 4032 x 3024", File(Frame(0xC0, 8, 4032, 3024, 3)), {kJpeg, 4032, 3024, kOk}},
        {"JPEG 23170 x 23170", File(Frame(0xC2, 8, 23170, 23170, 3)), {kJpeg, 23170, 23170, kOk}},
        {"JPEG 23171 x 23171",
         File(Frame(0xC2, 8, 23171, 23171, 3)),
         {kJpeg, 23171, 23171, kLarge}},
        {"JPEG 65535 x 65535",
         File(Frame(0xC0, 8, 65535, 65535, 1)),
         {kJpeg, 65535, 65535, kLarge}},
        {"JPEG with its height from DNL",
         File(Frame(0xC0, 8, 640, 0, 3)),
         {kJpeg, 0, 0, kUnsupported}},
        {"JPEG of width 0", File(Frame(0xC0, 8, 0, 480, 3)), {kJpeg, 0, 0, kDamaged}},
        {"JPEG frame beyond the probe's reach",
         File(Frame(0xC0, 8, 64, 48, 3)),
         {kJpeg, 0, 0, ProbeError::ScanLimit},
         shortScan},

        {"WebP 16 x 9", WebpLosslessHeader(16, 9), {kWebp, 16, 9, kOk}},
        {"WebP 8191 x 8193, the most pixels",
         WebpLosslessHeader(8191, 8193, true),
         {kWebp, 8191, 8193, kOk}},
        {"WebP 16384 x 16384", WebpLosslessHeader(16384, 16384), {kWebp, 16384, 16384, kLarge}},
        {"WebP over a caller's width limit",
         WebpLosslessHeader(101, 1),
         {kWebp, 101, 1, kLarge},
         narrow},
        {"WebP of its RIFF header alone",
         Head(WebpLosslessHeader(16, 9), 12),
         {kWebp, 0, 0, kDamaged}},
        {"WebP cut in its chunk", Head(WebpLosslessHeader(16, 9), 22), {kWebp, 0, 0, kDamaged}},

        {"TGA 3 x 2", TgaFile(2, 3, 2, Bytes(18, 7)), {kTga, 3, 2, kOk}},
        {"TGA run-length 32767 x 2048",
         TgaFile(10, 32767, 2048, Bytes(4, 0)),
         {kTga, 32767, 2048, kOk}},
        {"TGA run-length 32767 x 2049",
         TgaFile(10, 32767, 2049, Bytes(4, 0)),
         {kTga, 32767, 2049, kLarge}},
        {"TGA run-length 32767 x 32767",
         TgaFile(10, 32767, 32767, Bytes(4, 0)),
         {kTga, 32767, 32767, kLarge}},
        {"TGA pixels cut short", TgaFile(2, 3, 2, Bytes(17, 7)), {kUnknown, 0, 0, kNo}},
        {"TGA starting BM, after the BMP reader", bmTga, {kTga, 3, 2, kOk}},
        {"TGA starting FF D8, after the JPEG walk", soiTga, {kTga, 3, 2, kOk}},
        {"text", jpegtest::Text("hello, this is not a picture at all"), {kUnknown, 0, 0, kNo}},
        {"nothing", {}, {kUnknown, 0, 0, kNo}},
    };
}

}  // namespace

TEST(PictureProbe, FormatsSizesAndLimits) {
    for (const Case& c : Cases()) {
        // The reason must point to a string even on success, because it is printed and its first
        // character read below. It has to be empty for an accepted or unrecognised picture and
        // filled for any other error, including a too large one that still reports its size.
        const codec::PictureHeader got = codec::ProbePicture(c.bytes, c.settings);
        EXPECT_EQ(got.format, c.want.format)
            << c.name << ": " << codec::FormatName(got.format) << ", " << got.reason;
        EXPECT_EQ(got.error, c.want.error)
            << c.name << ": " << codec::ErrorName(got.error) << ", " << got.reason;
        EXPECT_EQ(got.width, c.want.width) << c.name;
        EXPECT_EQ(got.height, c.want.height) << c.name;
        // A refusal says why in the reader's words.
        EXPECT_EQ(*got.reason == 0,
                  got.error == ProbeError::None || got.error == ProbeError::NotRecognised)
            << c.name;
    }
}

// What the probe says against what the loader makes of the same bytes (no
// GDI+ natively, so the engine's own readers): a picture the loader made has
// the probe's size, and one the probe finds too large is never made. On
// Windows the platform's picture decoder takes up much of what the engine's
// readers refuse (rows cut short, bad plane counts); its answer there is not
// the probe's to foretell, and the corpus run is left to the native build.
// True when the loader made a picture.
bool ExpectLoaderAgrees(const std::string& name, const Bytes& bytes,
                        const codec::ProbeSettings& settings = {}) {
    // The probe runs first because its answer decides whether the loader is tried. An allowed
    // picture of more than 4194304 pixels, such as the 4032 x 3024 JPEG with 12192768, returns
    // false here without being loaded.
    const codec::PictureHeader probe = codec::ProbePicture(bytes, settings);
    // Pictures the probe allows but a test should not allocate; the readers
    // refuse those it finds too large before they allocate anything.
    if (!codec::IsOverLimit(probe.error) &&
        std::uint64_t{probe.width} * probe.height > (std::uint64_t{1} << 22))
        return false;
    cAlphaDIB dib;
    // The icon wish must match the one given to the probe, or the two could choose different
    // entries of one icon and disagree on the size.
    const bool loaded = dib.LoadPicture_Stream(bytes, settings.iconWidth, settings.iconHeight, 0, 0,
                                               false, settings.iconBitDepth);
#ifdef _WIN32
    // The platform's picture object takes some bitmaps the engine's own
    // readers refuse as damaged.
    const bool platformMay =
        probe.error == ProbeError::Damaged || probe.error == ProbeError::Unsupported;
#else
    const bool platformMay = false;
#endif
    // The check runs one way only. A loader that refuses what the probe accepts is no failure, as
    // with the WebP rows that hold a header and no image data.
    if (loaded && !platformMay) {
        EXPECT_EQ(probe.error, ProbeError::None) << name << ": " << probe.reason;
        EXPECT_EQ(probe.width, static_cast<std::uint32_t>(dib.Width())) << name;
        EXPECT_EQ(probe.height, static_cast<std::uint32_t>(dib.Height())) << name;
    }
    // Holds on Windows too: the allowance above covers damaged and unsupported pictures, not those
    // over a limit.
    if (codec::IsOverLimit(probe.error)) {
        EXPECT_FALSE(loaded) << name;
    }
    return loaded;
}

TEST(PictureProbe, AgreesWithTheLoader) {
    const codec::Limits loaders;    // the limits every reader of the loader has
    const jpeg::HeaderLimits walk;  // and the loader's own probe
    for (const Case& c : Cases()) {
        const codec::Limits& l = c.settings.limits;
        // The loader call takes no limits, so a case that sets its own cannot be compared and is
        // passed over. That drops the rows using narrow and shortScan, but keeps small16, which
        // changes only the icon size. A case that sets some further limit needs that field
        // compared here as well.
        if (l.maxWidth != loaders.maxWidth || l.maxHeight != loaders.maxHeight ||
            l.maxPixels != loaders.maxPixels ||
            c.settings.jpegLimits.maxScanBytes != walk.maxScanBytes ||
            c.settings.jpegLimits.maxSegments != walk.maxSegments)
            continue;
        // The result is dropped on purpose, since many rows are meant to be refused.
        ExpectLoaderAgrees(c.name, c.bytes, c.settings);
    }
}

TEST(PictureProbe, AgreesWithTheLoaderOnTheCorpus) {
#ifdef _WIN32
    // The skip returns from the test, so nothing below runs on Windows, though it must still
    // compile there.
    GTEST_SKIP() << "the platform's decoders answer after the engine's readers";
#endif
    namespace fs = std::filesystem;
    const fs::path root = testpaths::Native(testpaths::Corpus(""));
    // A missing corpus skips the test, while a missing folder inside it is merely passed over
    // below.
    if (!fs::exists(root)) GTEST_SKIP() << "no corpus beside the repository";
    std::size_t files = 0, loaded = 0;
    for (const char* sub : {"pngsuite", "bmpsuite", "gif", "ico", "tga", "webp"}) {
        if (!fs::exists(root / sub)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / sub)) {
            // The type is tested first, so that a directory is never asked for its size. Files
            // above 8388608 bytes are left out of both counts.
            if (!entry.is_regular_file() || entry.file_size() > (8u << 20)) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as a
            // function declaration.
            const Bytes bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            // A file whose picture is too big to allocate here returns false, so it counts as a
            // file but not as loaded.
            loaded += ExpectLoaderAgrees(entry.path().string(), bytes) ? 1 : 0;
            ++files;
        }
    }
    // Guards against a run that proves nothing, since a loader refusing everything would pass the
    // comparisons. With 7 files at least 4 must load; with none, 0 > 0 fails, so a corpus folder
    // without usable files does not pass quietly.
    EXPECT_GT(loaded, files / 2) << files << " files";
}

TEST(PictureProbe, EachFormatsSizeRule) {
    using namespace codec;
    const Limits defaults;
    Limits loose;
    // Lifts the pixel limit alone; width and height keep their defaults. With it gone, the PNG and
    // GIF rows show the ceilings those formats keep for themselves.
    loose.maxPixels = ~std::uint64_t{0};
    // Depth and type vary to show that the PNG ceiling ignores them: 32 x 8192 x 8192 is
    // 2147483648, one past the largest signed 32-bit value, and is refused even for 1-bit grey.
    // 8191 x 8193 gives 2147483616 and passes at 16 bits with alpha.
    const auto png = [](std::int32_t w, std::int32_t h, std::uint8_t depth, std::uint8_t type) {
        png::Header header;
        header.width = w;
        header.height = h;
        header.bitDepth = depth;
        header.colorType = type;
        return header;
    };
    // The rules are called while this array is filled, and the loop only compares. At four bytes a
    // pixel, 23170 squared needs 2147395600 bytes and stays below 2^31, while 23171 squared needs
    // 2147580964. In the same way 536870911 x 1 makes 2147483644 and fits, and one pixel more
    // reaches 2^31. The 2^32 x 2^32 row catches a plain 64-bit product, which would wrap to 0 and
    // seem to fit.
    const struct {
        const char* name;
        bool got, want;
    } cases[] = {
        {"PNG 8191 x 8193", PngSizeAllowed(png(8191, 8193, 16, 6), defaults), true},
        {"PNG 8192 x 8192", PngSizeAllowed(png(8192, 8192, 1, 0), defaults), false},
        // PNG's own ceiling (32 x w x h in 32 bits) stands whatever the limits.
        {"PNG 8192 x 8192, loose limits", PngSizeAllowed(png(8192, 8192, 1, 0), loose), false},
        {"GIF 8191 x 8193", GifSizeAllowed(8191, 8193, defaults), true},
        {"GIF 8192 x 8192", GifSizeAllowed(8192, 8192, defaults), false},
        {"GIF 23171 x 23171, loose limits", GifSizeAllowed(23171, 23171, loose), false},
        {"GIF 23170 x 23170, loose limits", GifSizeAllowed(23170, 23170, loose), true},
        {"BMP variant 8192 x 8192", BmpSizeAllowed(8192, 8192, BmpPath::Variant, defaults), false},
        // The plain 32-bit copy: bounded by its own bytes and the image object.
        {"BMP plain 16384 x 16384", BmpSizeAllowed(16384, 16384, BmpPath::Plain32, defaults), true},
        {"BMP plain 23171 x 23171", BmpSizeAllowed(23171, 23171, BmpPath::Plain32, defaults),
         false},
        {"WebP 8191 x 8193", WebpSizeAllowed(8191, 8193, defaults), true},
        {"WebP 8192 x 8192", WebpSizeAllowed(8192, 8192, defaults), false},
        {"WebP 16384 x 16384, loose limits", WebpSizeAllowed(16384, 16384, loose), true},
        {"WebP 2^22 x 16384, loose limits", WebpSizeAllowed(1u << 22, 16384, loose), false},
        {"TGA 32767 x 2048", TgaSizeAllowed(32767, 2048, defaults), true},
        {"TGA 32767 x 2049", TgaSizeAllowed(32767, 2049, defaults), false},
        {"platform 23170 x 23170", PlatformSizeAllowed(23170, 23170), true},
        {"platform 23171 x 23171", PlatformSizeAllowed(23171, 23171), false},
        {"platform 65535 x 1", PlatformSizeAllowed(65535, 1), true},
        {"image object 536870911 x 1", FitsImageObject(536870911, 1), true},
        {"image object 536870912 x 1", FitsImageObject(536870912, 1), false},
        {"image object 2^32 x 2^32",
         FitsImageObject(std::uint64_t{1} << 32, std::uint64_t{1} << 32), false},
    };
    // Both sides are plain booleans, so the name is what tells which size and rule failed.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}
