// The common loader: size limits, reader order, kept source bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "imaging/alpha_dib.h"
#include "tests/unit/codecs/bmp_test_util.h"
#include "tests/unit/codecs/png_builder.h"
#include "tests/unit/codecs/test_paths.h"
#include "util/text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the path even when the file could not be written, in which case the load in the calling
// test fails. The caller removes the file.
std::string WriteTemp(const char* name, const Bytes& bytes) {
    const std::string path = testpaths::Native(std::string(PW_BINARY_DIR) + "/" + name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

Bytes Png3x3() {
    Bytes raw;
    // Nine RGBA pixels of 4 bytes make rows of 12 bytes, the row length given to Unfiltered. The
    // alpha of 200 is what makes the loaded picture GradedAlpha.
    for (int i = 0; i < 9; ++i) raw.insert(raw.end(), {std::uint8_t(i), 2, 3, 200});
    return pngtest::Simple(pngtest::Ihdr(3, 3, 8, 6), pngtest::Unfiltered(raw, 12));
}

Bytes Bmp24() {
    // A row of 5 pixels takes 15 bytes, padded to 16, so 3 rows need 48.
    return bmptest::MakeBmp(5, 3, 24, 0, {}, Bytes(48, 7));
}

}  // namespace

TEST(LoadPictureFile, ShortFilesKeepThePreviousPicture) {
    cAlphaDIB dib;
    // The 4 x 4 picture is a marker: a width that is still 4 after a failed load shows that the
    // object was left alone.
    ASSERT_TRUE(dib.InitializeDIB(4, 4));
    const std::string p56 = WriteTemp("load56.bin", Bytes(56, 1));
    EXPECT_FALSE(dib.LoadPicture_File(text::WideFromUtf8(p56)));
    EXPECT_EQ(dib.Width(), 4) << "56 bytes: refused before anything is dropped";
    EXPECT_FALSE(dib.LoadPicture_File(L"no such file here.png"));
    EXPECT_EQ(dib.Width(), 4);
    const std::string p57 = WriteTemp("load57.bin", Bytes(57, 1));
    EXPECT_FALSE(dib.LoadPicture_File(text::WideFromUtf8(p57)));
    EXPECT_EQ(dib.Handle(), nullptr) << "57 bytes nobody takes: the image is empty";
    std::remove(p56.c_str());
    std::remove(p57.c_str());
}

TEST(LoadPictureFile, SaveFormatKeepsTheFileBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t type;
    } cases[] = {{"load.bmp", Bmp24(), Bitmap}, {"load.png", Png3x3(), Png}};
    for (const Case& c : cases) {
        const std::string path = WriteTemp(c.name, c.bytes);
        cAlphaDIB dib;
        ASSERT_TRUE(dib.LoadPicture_File(text::WideFromUtf8(path), 256, 256, true, 32)) << c.name;
        EXPECT_EQ(dib.ImageType(), c.type);
        Bytes kept;
        EXPECT_TRUE(dib.GetOrginalFormat(kept));
        EXPECT_EQ(kept, c.bytes) << c.name;
        // The object still holds the bytes kept by the first load. This load succeeds without the
        // flag and must drop them, or GetOrginalFormat would return stale data.
        ASSERT_TRUE(dib.LoadPicture_File(text::WideFromUtf8(path))) << c.name;
        EXPECT_FALSE(dib.GetOrginalFormat(kept)) << "SaveFormat False keeps nothing";
        std::remove(path.c_str());
    }
}

TEST(LoadPictureFile, DamagedPngIsNotOfferedToLaterReaders) {
    Bytes png = Png3x3();
    // The last 16 bytes are the IDAT's CRC and the 12-byte IEND chunk, so 20 from the end lies in
    // the last four bytes of the compressed data.
    png[png.size() - 20] ^= 0xFF;  // inside the IDAT: its CRC no longer matches
    const std::string path = WriteTemp("damaged.png", png);
    cAlphaDIB dib;
    // Without a picture to begin with, the null handle checked below would prove nothing.
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    EXPECT_FALSE(dib.LoadPicture_File(text::WideFromUtf8(path)));
    EXPECT_EQ(dib.Handle(), nullptr);
    std::remove(path.c_str());
}

TEST(LoadPictureStream, RangeRules) {
    const Bytes bmp = Bmp24();
    Bytes padded = {9, 9, 9};
    padded.insert(padded.end(), bmp.begin(), bmp.end());
    cAlphaDIB dib;
    EXPECT_FALSE(dib.LoadPicture_Stream({}));
    // Start 3 skips the three filler bytes, and a count of 0 means all that follows.
    EXPECT_TRUE(dib.LoadPicture_Stream(padded, 32, 32, 3, 0));
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_TRUE(dib.LoadPicture_Stream(bmp, 32, 32, -7, 0))
        << "a start below the array starts at it";
    // The limit for streams is lower than for files: 20 bytes are enough to be offered to the
    // readers, against 57 for a file. Order matters here, since the width of 5 comes from the load
    // just before.
    EXPECT_FALSE(dib.LoadPicture_Stream(bmp, 32, 32, 0, 19));
    EXPECT_EQ(dib.Width(), 5) << "19 bytes: the previous picture stays";
    EXPECT_FALSE(dib.LoadPicture_Stream(bmp, 32, 32, 0, 20)) << "20 bytes are offered, and refused";
    EXPECT_EQ(dib.Handle(), nullptr);
    // The image is empty by now, so this load has to build it anew. A BMP has no entries to choose
    // from, so the size -5 and the depth 40 do not matter.
    EXPECT_TRUE(dib.LoadPicture_Stream(bmp, -5, 32, 0, 0, false, 40)) << "odd icon arguments pass";
}

TEST(LoadPictureStream, FromOriginalFormat) {
    cAlphaDIB dib;
    EXPECT_FALSE(dib.LoadPicture_FromOrignalFormat());
    const Bytes png = Png3x3();
    ASSERT_TRUE(dib.LoadPicture_Stream(png, 32, 32, 0, 0, true));
    // The object is both source and target here. The kept bytes must outlive the clearing of the
    // old picture and still be there afterwards, which the comparison below confirms.
    ASSERT_TRUE(dib.LoadPicture_FromOrignalFormat());
    Bytes kept;
    ASSERT_TRUE(dib.GetOrginalFormat(kept));
    EXPECT_EQ(kept, png);
    EXPECT_EQ(dib.Alpha(), GradedAlpha);
}

TEST(LoadPictureFile, TheLastLoadSaysWhyItGaveNoPicture) {
    Bytes damaged = Png3x3();
    damaged[damaged.size() - 20] ^= 0x55;  // inside the IDAT data: its CRC no longer matches
    Bytes narrowBmp = Bmp24();
    // The width is a 32-bit little-endian field at offset 18. Its value 5 fits in the low byte, so
    // clearing two bytes is enough to make it 0.
    narrowBmp[18] = 0;  // width 0
    narrowBmp[19] = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;  // the start of LastLoadError
    } cases[] = {
        {"why.png", Png3x3(), ""},
        {"why_damaged.png", damaged, "PNG: a chunk's CRC does not match"},
        {"why_junk.bin", Bytes(100, 'j'), "not a picture any reader takes"},
        {"why_narrow.bmp", narrowBmp, "BMP: a width below 1"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp(c.name, c.bytes);
        cAlphaDIB dib;
        EXPECT_EQ(dib.LoadPicture_File(text::WideFromUtf8(path)), *c.reason == '\0') << c.name;
        // rfind with position 0 tests only for a prefix, so a reader may add detail after the
        // expected words. An empty prefix matches any text, which is why the success case needs
        // its own check below.
        EXPECT_EQ(dib.LastLoadError().rfind(c.reason, 0), 0u)
            << c.name << ": " << dib.LastLoadError();
        if (*c.reason == '\0') {
            EXPECT_TRUE(dib.LastLoadError().empty());
        }
        std::remove(path.c_str());
    }
    // A file that cannot be opened reaches no reader, so its message comes from the loader and
    // carries no format name.
    cAlphaDIB dib;
    EXPECT_FALSE(dib.LoadPicture_File(L"no such file here.png"));
    EXPECT_EQ(dib.LastLoadError(), "the file cannot be opened");
    EXPECT_FALSE(dib.ShowLoadErrorMessages()) << "off unless the host asks";
}
