// Writes the named seeds of the header fuzzers into DIR/exif, DIR/jpeg_header
// and DIR/probe with the unit tests' builders: JPEG files with and without
// Exif in both byte orders, bare TIFF, each frame kind, and a small picture
// of every format the probe knows, some of them over the limits.
//   fuzz_header_seeds tests/fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/unit/codecs/jpeg_builder.h"
#include "tests/unit/codecs/picture_builder.h"

namespace {

namespace fs = std::filesystem;
using jpegtest::Bytes;

void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void ExifSeeds(const fs::path& dir) {
    using namespace jpegtest;
    // A 64 x 48 frame with 8-bit samples and three components, shared by the Exif seeds so that
    // they differ in their metadata.
    const Bytes frame = Frame(0xC0, 8, 64, 48, 3);
    // These two entries carry other tags and serve as neighbours the reader must step over.
    // Entries below without a .tag use the builder's default.
    const Entry width{.tag = 0x0100, .type = kLong, .value = 4032};
    const Entry make{.tag = 0x010F, .type = kAscii, .count = 4, .raw = {{'A', 'B', 'C', 0}}};
    Save(dir, "jpeg-exif-le-6", File(frame, ExifApp1(Oriented(6))));
    Save(dir, "jpeg-exif-be-8", File(frame, ExifApp1(Oriented(8, true))));
    Save(dir, "jpeg-exif-first-3", Join({kSoi, ExifApp1(Oriented(3)), frame, Scan(), kEoi}));
    // The first APP1 segment holds XMP, and a comment and fill bytes follow, so a reader that
    // gives up at the first APP1 misses the Exif one.
    Save(dir, "jpeg-xmp-com-fill-exif-5",
         Join({kSoi,
               Segment(0xE1, Text("http://ns.adobe.com/xap/1.0/")),
               Comment("c"),
               {0xFF, 0xFF},
               ExifApp1(Oriented(5, true)),
               frame,
               Scan()}));
    Save(dir, "jpeg-no-exif", File(frame));
    // Exif after the scan tells apart a reader that stops at the scan from one that searches the
    // whole file.
    Save(dir, "jpeg-exif-after-scan", Join({kSoi, frame, Scan(), ExifApp1(Oriented(6))}));
    Save(dir, "tiff-le-3", Oriented(3));
    Save(dir, "tiff-be-7", Oriented(7, true));
    Save(dir, "tiff-ifd-after-data", Build({.entries = {width, {.value = 2}}, .padding = 300}));
    // The entry with value 4 comes last of five, so a small entry limit can end the search before
    // it. It is also stored as a LONG.
    Save(dir, "exif-many-entries",
         File(frame, ExifApp1(Build(
                         {.bigEndian = true,
                          .entries = {width, make, width, make, {.type = kLong, .value = 4}}}))));
    Save(dir, "exif-byte-ascii-short",
         File(frame, ExifApp1(Build({.entries = {{.type = kAscii, .value = 6},
                                                 {.type = kByte, .value = 7}}}))));
    // A TIFF header is 8 bytes long, so a next-directory offset of 8 points at the place right
    // behind it and can lead the chain back to the first directory.
    Save(dir, "exif-next-ifd-loop",
         File(frame, ExifApp1(Build({.entries = {width}, .nextIfd = 8}))));
    Save(dir, "exif-count-2", File(frame, ExifApp1(Build({.entries = {{.count = 2}}}))));
    // Orientation values run from 1 to 8, so 9 is the first one above the range.
    Save(dir, "exif-value-9", File(frame, ExifApp1(Build({.entries = {{.value = 9}}}))));
    Save(dir, "exif-ifd-past-end",
         File(frame, ExifApp1(Build({.entries = {{.value = 6}}, .ifdOffset = 900}))));
}

void JpegSeeds(const fs::path& dir) {
    using namespace jpegtest;
    Save(dir, "baseline", File(Frame(0xC0, 8, 4032, 3024, 3)));
    Save(dir, "grey", File(Frame(0xC0, 8, 1, 1, 1)));
    Save(dir, "extended-12", File(Frame(0xC1, 12, 640, 480, 3)));
    Save(dir, "progressive", File(Frame(0xC2, 8, 300, 200, 3)));
    Save(dir, "lossless-16", File(Frame(0xC3, 16, 10, 20, 1)));
    Save(dir, "arithmetic", File(Frame(0xC9, 8, 10, 20, 4)));
    Save(dir, "differential", File(Frame(0xCE, 12, 10, 20, 2)));
    // Height 0 is legal in the frame header when a DNL marker gives the line count after the first
    // scan.
    Save(dir, "dnl-height", File(Frame(0xC0, 8, 640, 0, 3)));
    const Bytes decoy = Frame(0xC0, 8, 999, 999, 1);
    // Drops the two marker bytes and two length bytes, because Segment is given a marker of its
    // own along with the payload.
    const Bytes payload(decoy.begin() + 4, decoy.end());
    // C4, C8 and CC lie among the frame marker codes but are not frames. Each carries a believable
    // 999 x 999 header here; the right answer is the 8 x 8 frame behind them.
    Save(dir, "dht-jpg-dac-decoys",
         Join({kSoi, Segment(0xC4, payload), Segment(0xC8, payload), Segment(0xCC, payload),
               Frame(0xC0, 8, 8, 8, 1)}));
    // The FF bytes before D0 are fill. FF D0 (RST0) and FF 01 (TEM) stand alone without a length,
    // so reading one after them would lose the next marker.
    Save(dir, "fill-rst-tem",
         Join({kSoi, {0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01}, Comment("x"), Frame(0xC2, 8, 5, 5, 3)}));
    Save(dir, "scan-first", Join({kSoi, Scan(), kEoi}));
    const Bytes whole = File(Frame(0xC0, 8, 64, 48, 3));
    // Cuts the file after 30 bytes; the whole file must be at least that long for the iterator to
    // be valid.
    Save(dir, "cut", Bytes(whole.begin(), whole.begin() + 30));
}

void ProbeSeeds(const fs::path& dir) {
    using namespace picturetest;
    Save(dir, "png-6x4", PngFile(6, 4));
    // 30000 x 30000 is 900 million pixels, announced by a seed that tests the limits.
    Save(dir, "png-30000-grey", PngFile(30000, 30000, 8, 0));
    Save(dir, "gif-20x10", GifFile(20, 10, 20, 10));
    Save(dir, "gif-65535", GifFile(1, 1, 65535, 65535));
    Save(dir, "ico-16-24", IconFile(1, {Bitmap32(16, 16), Bitmap32(24, 24)}));
    // The directory entry gives 0 x 0, which in this format stands for 256, while the PNG inside
    // is 300 x 200.
    Save(dir, "cur-png-entry", IconFile(2, {{0, 0, PngFile(300, 200)}}));
    Save(dir, "bmp-24", BmpFile(4, 3, 24));
    // A negative height means the rows are stored top to bottom; the picture is 2 pixels high.
    Save(dir, "bmp-32-top-down", BmpFile(2, -2, 32));
    Save(dir, "bmp-core", CoreBmpFile(8, 2));
    // Bit depth 0 with compression 4 marks a BMP whose pixel data is a JPEG stream.
    Save(dir, "bmp-jpeg-inside", BmpFile(640, 480, 0, false, 4));
    Save(dir, "bmp-10000", BmpFile(10000, 10000, 24, false));
    Save(dir, "jpeg", jpegtest::File(jpegtest::Frame(0xC0, 8, 4032, 3024, 3)));
    // 18 bytes are 3 x 2 pixels of 3 bytes each.
    Save(dir, "tga-3x2", TgaFile(2, 3, 2, Bytes(18, 7)));
    Save(dir, "tga-rle-32767", TgaFile(10, 32767, 32767, Bytes(4, 0)));
    // TGA has no leading signature, so its first bytes may happen to be BM, the start of a BMP;
    // the probe has to tell the two apart.
    Save(dir, "tga-starting-bm", TgaFile(2, 3, 2, Bytes(18, 9), 'B', 'M'));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_header_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    ExifSeeds(root / "exif");
    JpegSeeds(root / "jpeg_header");
    ProbeSeeds(root / "probe");
    return 0;
}
