// cAlphaDIB: life cycle, DC lending, settings and pixel access, on the
// storage of the build at hand (heap natively, a DIB section on Windows).
#include "imaging/alpha_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the whole buffer in storage order, scanWidth() bytes per row, so the bottom row of the
// picture comes first. The cast makes the product a std::size_t instead of a 32-bit int.
std::vector<std::uint8_t> Bytes(const cAlphaDIB& img) {
    return {img.BitsPointer(),
            img.BitsPointer() + static_cast<std::size_t>(img.scanWidth()) * img.Height()};
}

TEST(AlphaDib, Creation) {
    cAlphaDIB img;
    EXPECT_EQ(img.Width(), 0);
    EXPECT_EQ(img.Height(), 0);
    EXPECT_EQ(img.Handle(), nullptr);
    EXPECT_EQ(img.BitsPointer(), nullptr);
    EXPECT_EQ(img.ImageType(), NoImage);
    EXPECT_EQ(img.Alpha(), NoAlpha);
    EXPECT_FALSE(img.ManageOwnDC());
    EXPECT_FALSE(img.KeepGDIplusActive());
    // Zero stands for "no token", both in the stored setting and in what CreateGDIplusToken
    // returns further down.
    EXPECT_EQ(img.gdiToken(), 0u);
    EXPECT_FALSE(img.Tag().has_value());
    // Without the GDI+ bridge GDI+ is never enabled, and interpolation stays low.
    EXPECT_FALSE(img.isGDIplusEnabled());
    EXPECT_FALSE(img.HighQualityInterpolation());
    EXPECT_EQ(img.CreateGDIplusToken(), 0u);
    // An NT-family system of version 5 or later: AlphaBlend friendly.
    EXPECT_EQ(img.CapabilityFlags(), kCapNtFamily | kCapNt5OrLater | kCapAlphaBlendFriendly);
    EXPECT_TRUE(img.isAlphaBlendFriendly());
}

// One requested size and what must come of it. A refused size expects 0 x 0, because the object
// ends up empty instead of keeping its earlier picture.
struct InitCase {
    std::int32_t width, height;
    bool ok;
    std::int32_t wantWidth, wantHeight;
};

TEST(AlphaDib, InitializeDIBSizes) {
    // A negative height is taken by its size, so 10 x -5 gives height 5, while a negative width is
    // refused. INT32_MIN has no positive counterpart in 32 bits, so it must fail as a height too.
    // The last two rows have positive sides but too many bytes: 16384 x 32768 x 4 no longer fits a
    // signed 32-bit size.
    const InitCase cases[] = {
        {10, -5, true, 10, 5},       {10, 5, true, 10, 5},        {1, 1, true, 1, 1},
        {10, 0, false, 0, 0},        {-1, 5, false, 0, 0},        {0, 5, false, 0, 0},
        {0, 0, false, 0, 0},         {INT32_MIN, 1, false, 0, 0}, {1, INT32_MIN, false, 0, 0},
        {23171, 23171, false, 0, 0},  // 2147580964 bytes: just past a signed 32-bit size
        {16384, 32768, false, 0, 0},  // exactly 2^31 bytes
    };
    // A picture for a reader to overwrite takes the same sizes; only its
    // pixels are left undefined.
    for (const bool overwrite : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(overwrite ? "to overwrite" : "erased");
            cAlphaDIB img;
            ASSERT_TRUE(img.InitializeDIB(4, 4));  // a picture to be replaced
            EXPECT_EQ(overwrite ? img.InitializeDIBToOverwrite(c.width, c.height)
                                : img.InitializeDIB(c.width, c.height),
                      c.ok)
                << c.width << " x " << c.height;
            EXPECT_EQ(img.Width(), c.wantWidth);
            EXPECT_EQ(img.Height(), c.wantHeight);
            if (c.ok) {
                // Four bytes per pixel leave no row padding: width 10 gives 40 bytes.
                EXPECT_EQ(img.scanWidth(), c.wantWidth * 4);
                EXPECT_EQ(img.Alpha(), BinaryAlpha);
                EXPECT_EQ(img.ImageType(), Blank);
                // After InitializeDIBToOverwrite the contents are undefined, so there is nothing
                // to compare them with.
                if (!overwrite) {
                    const auto bytes = Bytes(img);
                    EXPECT_EQ(bytes, std::vector<std::uint8_t>(bytes.size(), 0));
                }
            } else {
                EXPECT_EQ(img.Handle(), nullptr)
                    << "a failed InitializeDIB leaves the object empty";
                EXPECT_EQ(img.ImageType(), NoImage);
                EXPECT_EQ(img.Alpha(), NoAlpha);
            }
        }
}

// Memory that held a picture and comes back from the heap for the next
// one is cleared for InitializeDIB, though a picture to overwrite skipped
// the clearing.
TEST(AlphaDib, AnErasedPictureIsZeroOnReusedMemory) {
    for (const std::int32_t side : {16, 700}) {  // from the heap's bins, and mapped
        // Several rounds give the heap more chances to hand a dirtied block back.
        for (int round = 0; round < 3; ++round) {
            {
                // Lives only to the closing brace, so its 0xAB bytes are released before the next
                // picture of the same size is allocated.
                cAlphaDIB used;
                ASSERT_TRUE(used.InitializeDIBToOverwrite(side, side));
                std::memset(used.BitsPointer(), 0xAB, std::size_t(side) * side * 4);
            }
            cAlphaDIB fresh;
            ASSERT_TRUE(fresh.InitializeDIB(side, side));
            const auto bytes = Bytes(fresh);
            ASSERT_EQ(bytes, std::vector<std::uint8_t>(bytes.size(), 0)) << side;
        }
    }
}

TEST(AlphaDib, EraseAndDestroy) {
    cAlphaDIB img;
    img.EraseDIB();  // no image: nothing happens
    EXPECT_EQ(img.ImageType(), NoImage);
    ASSERT_TRUE(img.InitializeDIB(3, 2));
    // A graded pixel and a foreign image type give EraseDIB something to reset: not just the
    // bytes, but also the alpha setting and the type.
    img.SetPixel(1, 1, 0x123456, 200);
    img.SetImageType(Png);
    img.EraseDIB();
    EXPECT_EQ(img.Alpha(), BinaryAlpha);
    EXPECT_EQ(img.ImageType(), Blank);
    EXPECT_EQ(Bytes(img), std::vector<std::uint8_t>(24, 0));

    // The kept source bytes are separate from the pixels. OriginalBytes hands out a reference that
    // can be assigned to, and GetOrginalFormat copies the bytes into the caller's vector.
    img.OriginalBytes() = {1, 2, 3};
    std::vector<std::uint8_t> kept;
    EXPECT_TRUE(img.GetOrginalFormat(kept));
    EXPECT_EQ(kept, (std::vector<std::uint8_t>{1, 2, 3}));
    img.DestroyDIB();
    // The vector still holds 1, 2, 3 from the earlier call, so this also proves that a failing
    // call empties its output.
    EXPECT_FALSE(img.GetOrginalFormat(kept));
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(img.Width(), 0);
    EXPECT_EQ(img.Handle(), nullptr);
    EXPECT_EQ(img.ImageType(), NoImage);
    EXPECT_EQ(img.Alpha(), NoAlpha);
}

TEST(AlphaDib, PixelAddressing) {
    cAlphaDIB img;
    ASSERT_TRUE(img.InitializeDIB(4, 3));
    // Starts at a value no pixel can have, so the 0 expected below must have been written by
    // GetPixel.
    std::int32_t a = -1;
    EXPECT_EQ(img.GetPixel(0, 0, a, true), 0);
    EXPECT_EQ(a, 0);
    // The top-left pixel is at the start of the last row of the buffer.
    ASSERT_TRUE(img.SetPixel(0, 0, 0x003264C8, 128, false));
    // Coordinates count from the top but rows are stored from the bottom: row y starts at (height
    // - 1 - y) x scanWidth. Here that is (3 - 1 - 0) x 16 = 32.
    const std::uint8_t* topLeft = img.BitsPointer() + 2 * 16;
    EXPECT_EQ(topLeft[0], 25);   // blue 50
    EXPECT_EQ(topLeft[1], 50);   // green 100
    EXPECT_EQ(topLeft[2], 100);  // red 200
    EXPECT_EQ(topLeft[3], 128);
    EXPECT_EQ(img.Alpha(), GradedAlpha);
    // The bottom-right pixel is the last of the first row.
    ASSERT_TRUE(img.SetPixel(3, 2, 0x000000FF, 255));
    // Row 2 starts at offset 0 and column 3 at 12; red is the third byte of the pixel, at offset
    // 14.
    EXPECT_EQ(img.BitsPointer()[3 * 4 + 2], 255);
}

// Outside the picture the colour is -1, which no 0x00BBGGRR value can equal, and the alpha is 0.
struct GetCase {
    std::int32_t x, y;
    bool premultiplied;
    std::int32_t want;
    std::int32_t wantAlpha;
};

TEST(AlphaDib, GetPixelPremultiplication) {
    cAlphaDIB img;
    ASSERT_TRUE(img.InitializeDIB(3, 2));
    ASSERT_TRUE(img.SetPixel(0, 0, 0x003264C8, 128, false));  // stored 25, 50, 100
    ASSERT_TRUE(img.SetPixel(1, 0, 0x003264C8, 255, false));
    ASSERT_TRUE(img.SetPixel(2, 0, 0x000A0B0C, 1, true));  // colours above 1 become 1 x c \ 255 = 0
    const GetCase cases[] = {
        {0, 0, true, 0x00193264, 128},   // stored bytes
        {0, 0, false, 0x003163C7, 128},  // red 199, green 99, blue 49: integer division both ways
        {1, 0, false, 0x003264C8, 255},
        {1, 0, true, 0x003264C8, 255},
        {2, 0, false, 0x00000000, 1},
        {0, 1, false, 0, 0},
        {3, 0, true, -1, 0},
        {0, 2, true, -1, 0},
        {-1, 0, true, -1, 0},
        {0, -1, true, -1, 0},
    };
    for (const auto& c : cases) {
        // A value that no case expects, so a refused read is also shown to set the alpha, to 0.
        std::int32_t a = -7;
        EXPECT_EQ(img.GetPixel(c.x, c.y, a, c.premultiplied), c.want) << c.x << "," << c.y;
        EXPECT_EQ(a, c.wantAlpha) << c.x << "," << c.y;
    }
}

// The expected bytes stand in memory order: blue, green, red, alpha. Refused cases expect the 9s
// that the test puts there beforehand.
struct SetCase {
    const char* name;
    std::int32_t color, alpha;
    bool premultiplied;
    bool ok;
    std::uint8_t b, g, r, a;
};

TEST(AlphaDib, SetPixelPremultiplication) {
    const SetCase cases[] = {
        {"straight at 128", 0x003264C8, 128, false, true, 25, 50, 100, 128},
        {"opaque kept", 0x003264C8, 255, false, true, 50, 100, 200, 255},
        {"premultiplied kept", 0x00102030, 64, true, true, 0x10, 0x20, 0x30, 64},
        {"premultiplied above alpha scaled", 0x00FF2030, 64, true, true, 64, 0x20, 0x30, 64},
        {"transparent is four zeros", 0x00FFFFFF, 0, false, true, 0, 0, 0, 0},
        {"alpha 256 refused", 0x00FFFFFF, 256, false, false, 9, 9, 9, 9},
        {"alpha -1 refused", 0x00FFFFFF, -1, false, false, 9, 9, 9, 9},
    };
    for (const auto& c : cases) {
        cAlphaDIB img;
        ASSERT_TRUE(img.InitializeDIB(1, 1));
        // Nonzero filler tells a refused write, which leaves the 9s, from a fully transparent one,
        // which must store zeros.
        std::memset(img.BitsPointer(), 9, 4);
        // InitializeDIB leaves BinaryAlpha. Starting from NoAlpha shows that a write below 255,
        // including 0, raises the setting to GradedAlpha, while an opaque or refused write leaves
        // it alone.
        img.Alpha(NoAlpha);
        EXPECT_EQ(img.SetPixel(0, 0, c.color, c.alpha, c.premultiplied), c.ok) << c.name;
        const std::uint8_t* p = img.BitsPointer();
        EXPECT_EQ(p[0], c.b) << c.name;
        EXPECT_EQ(p[1], c.g) << c.name;
        EXPECT_EQ(p[2], c.r) << c.name;
        EXPECT_EQ(p[3], c.a) << c.name;
        EXPECT_EQ(img.Alpha(), c.ok && c.alpha != 255 ? GradedAlpha : NoAlpha) << c.name;
    }
    cAlphaDIB empty;
    EXPECT_FALSE(empty.SetPixel(0, 0, 0, 255));
    cAlphaDIB img;
    ASSERT_TRUE(img.InitializeDIB(2, 2));
    // An index equal to the width or height is the first one outside.
    EXPECT_FALSE(img.SetPixel(2, 0, 0, 255));
    EXPECT_FALSE(img.SetPixel(0, 2, 0, 255));
}

// A 3 x 2 picture: top row red (opaque), half-transparent green, clear;
// bottom row blue (opaque), white (opaque), black at alpha 64.
void Fill3x2(cAlphaDIB& img) {
    // A failed ASSERT returns from this helper alone; the calling test goes on. The colours below
    // read 0xBBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
    ASSERT_TRUE(img.InitializeDIB(3, 2));
    img.SetPixel(0, 0, 0x0000FF, 255);
    img.SetPixel(1, 0, 0x00FF00, 128);
    img.SetPixel(2, 0, 0x000000, 0);
    img.SetPixel(0, 1, 0xFF0000, 255);
    img.SetPixel(1, 1, 0xFFFFFF, 255);
    img.SetPixel(2, 1, 0x000000, 64);
}

// One output layout with the shape and bytes it must give for the picture of Fill3x2. A
// one-dimensional result has a rowLength of 0.
struct BitsCase {
    const char* name;
    DibBitsLayout layout;
    std::size_t rows, rowLength;
    std::vector<std::uint8_t> want;  // all rows, in output order
};

const std::vector<BitsCase>& BitsCases() {
    static const std::vector<BitsCase> cases = {
        {"native layout", {}, 2, 12, {255, 0, 0,   255, 255, 255, 255, 255, 0, 0, 0, 64,
                                      0,   0, 255, 255, 0,   128, 0,   128, 0, 0, 0, 0}},
        {"top-down RGB 32",
         {.asBGRformat = false, .asBottomUp = false},
         2,
         12,
         {255, 0, 0,   255, 0,   128, 0,   128, 0, 0, 0, 0,
          0,   0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 64}},
        {"24-bit word aligned", {.as32bpp = false}, 2, 12, {255, 0, 0, 255, 255, 255, 0,   0,
                                                            0,   0, 0, 0,   0,   0,   255, 0,
                                                            128, 0, 0, 0,   0,   0,   0,   0}},
        {"24-bit packed",
         {.as32bpp = false, .asWordAligned = false},
         2,
         9,
         {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 128, 0, 0, 0, 0}},
        {"straight colours",
         {.asBottomUp = false, .asPreMultiplied = false},
         2,
         12,
         {0,   0, 255, 255, 0,   255, 0,   128, 0, 0, 0, 0,
          255, 0, 0,   255, 255, 255, 255, 255, 0, 0, 0, 64}},
        {"rectangle clipped",
         {.asBottomUp = false, .X = 1, .Y = 0, .Width = 5, .Height = 1},
         1,
         8,
         {0, 128, 0, 128, 0, 0, 0, 0}},
        {"one-dimensional", {.as2dArray = false, .X = 2, .Y = 1}, 1, 0, {0, 0, 0, 64}},
    };
    return cases;
}

TEST(AlphaDib, GetDIBbitsLayouts) {
    cAlphaDIB img;
    Fill3x2(img);
    for (const auto& c : BitsCases()) {
        ByteArray out;
        ASSERT_TRUE(img.GetDIBbits(out, c.layout)) << c.name;
        EXPECT_EQ(out.rowLength, c.rowLength) << c.name;
        EXPECT_EQ(out.bytes, c.want) << c.name;
    }
    ByteArray out;
    // A start outside the picture is refused, unlike a width that runs past the edge, which is
    // clipped. X = 3 is one past the last column.
    EXPECT_FALSE(img.GetDIBbits(out, {.X = -1}));
    EXPECT_FALSE(img.GetDIBbits(out, {.Y = -1}));
    EXPECT_FALSE(img.GetDIBbits(out, {.X = 3}));
    cAlphaDIB empty;
    EXPECT_FALSE(empty.GetDIBbits(out));
}

TEST(AlphaDib, SetDIBbitsRoundTrip) {
    cAlphaDIB src;
    Fill3x2(src);
    // The same layout serves for reading and writing, so a mismatch between the two directions
    // shows up as moved or swapped pixels.
    for (const auto& layout :
         {DibBitsLayout{}, DibBitsLayout{.asBGRformat = false, .asBottomUp = false},
          DibBitsLayout{.as32bpp = false},
          DibBitsLayout{.as32bpp = false, .asWordAligned = false}}) {
        ByteArray bits;
        ASSERT_TRUE(src.GetDIBbits(bits, layout));
        cAlphaDIB dst;
        ASSERT_TRUE(dst.InitializeDIB(3, 2));
        if (!layout.as32bpp) {
            // 24-bit rows leave the alpha as it was: make it opaque first.
            for (std::int32_t i = 0; i < 6; ++i) dst.BitsPointer()[4 * i + 3] = 255;
        }
        ASSERT_TRUE(dst.SetDIBbits(bits.bytes, layout));
        for (std::int32_t y = 0; y < 2; ++y) {
            for (std::int32_t x = 0; x < 3; ++x) {
                std::int32_t a1, a2;
                // Both sides are read premultiplied, the form these layouts carry, so no rounding
                // from a conversion enters the comparison.
                const std::int32_t want = src.GetPixel(x, y, a1, true);
                EXPECT_EQ(dst.GetPixel(x, y, a2, true), want) << x << "," << y;
                // At 24 bits the target stays at alpha 255, while the source also has 128, 0 and
                // 64.
                if (layout.as32bpp) {
                    EXPECT_EQ(a2, a1);
                }
            }
        }
        // The partial alphas in 32-bit data make the picture graded. A 24-bit copy ends as
        // NoAlpha, although InitializeDIB had set BinaryAlpha.
        EXPECT_EQ(dst.Alpha(), layout.as32bpp ? GradedAlpha : NoAlpha);
    }
}

TEST(AlphaDib, SetDIBbitsRefusals) {
    cAlphaDIB img;
    ASSERT_TRUE(img.InitializeDIB(2, 2));
    // Two rows need 16 bytes, the 6 colour bytes of each being padded to 8; 15 is one too few.
    const std::vector<std::uint8_t> short24(8 * 2 - 1,
                                            1);  // rows of 8 bytes for 2 pixels at 24 bits
    EXPECT_FALSE(img.SetDIBbits(short24, {.as32bpp = false}));
    EXPECT_FALSE(img.SetDIBbits({}, {}));
    // Exactly the 2 x 2 x 4 bytes a full picture needs, so the size cannot be the reason for the
    // two refusals that follow.
    const std::vector<std::uint8_t> enough(16, 7);
    EXPECT_FALSE(img.SetDIBbits(enough, {.X = -1}));
    cAlphaDIB empty;
    EXPECT_FALSE(empty.SetDIBbits(enough, {}));
    // The inputs hold 1s and 7s, so even a partial copy would stand out against the zeros.
    EXPECT_EQ(Bytes(img), std::vector<std::uint8_t>(16, 0)) << "refusals leave the pixels alone";
}

TEST(AlphaDib, SettingsThatDependOnTheSystem) {
    cAlphaDIB img;
    img.isAlphaBlendFriendly(false);
    EXPECT_FALSE(img.isAlphaBlendFriendly());
    img.isAlphaBlendFriendly(true);
    EXPECT_TRUE(img.isAlphaBlendFriendly());  // NT 5 or later
    img.KeepGDIplusActive(true);
    EXPECT_FALSE(img.KeepGDIplusActive()) << "GDI+ is not enabled";
    img.isGDIplusEnabled(true);
    EXPECT_FALSE(img.isGDIplusEnabled());
    // The setter just keeps the number; no session needs to stand behind it.
    img.gdiToken(1234);
    EXPECT_EQ(img.gdiToken(), 1234u);
    EXPECT_FALSE(img.DestroyGDIplusToken(0));
    // Unlike the GDI+ switches above, this one can be turned on while GDI+ is not enabled.
    img.HighQualityInterpolation(true);
    EXPECT_TRUE(img.HighQualityInterpolation());
    EXPECT_TRUE(img.isZlibEnabled());
}

TEST(AlphaDib, TagKeepsValuesAndReferences) {
    cAlphaDIB img;
    // Tag() gives a reference to a std::any, and any_cast needs the exact stored type. A bare
    // literal would be held as const char* and the cast to std::string would throw.
    img.Tag() = std::string("slot 3");
    EXPECT_EQ(std::any_cast<std::string>(img.Tag()), "slot 3");
    // The tag holds a copy of the pointer, not of the int, so the change to 6 is seen through it.
    auto shared = std::make_shared<int>(5);
    img.Tag() = shared;
    *shared = 6;
    EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(img.Tag()), 6);
}

// Lending selects the picture into a DC and keeps the displaced bitmap in PrevBitmap(), which is
// therefore non-null just while the picture is selected. LoadDIBinDC(false) puts that bitmap back
// and returns null. ManageOwnDC decides whether the DC itself outlives the loan.
TEST(AlphaDib, DcLending) {
    cAlphaDIB img;
    EXPECT_EQ(img.LoadDIBinDC(true), nullptr) << "no image";
    ASSERT_TRUE(img.InitializeDIB(2, 2));
    dib_storage::Dc dc = img.LoadDIBinDC(true);
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(img.PrevBitmap(), nullptr);
    EXPECT_EQ(img.LoadDIBinDC(true), dc) << "a second lend reuses the DC";
    EXPECT_EQ(img.LoadDIBinDC(false), nullptr);
    EXPECT_EQ(img.PrevBitmap(), nullptr);
    EXPECT_EQ(img.OwnDC(), nullptr) << "without ManageOwnDC the DC goes";

    // Switching management on creates the DC at once, before any loan.
    img.ManageOwnDC(true);
    EXPECT_NE(img.OwnDC(), nullptr);
    EXPECT_EQ(img.PrevBitmap(), nullptr) << "nothing selected yet";
    dc = img.LoadDIBinDC(true);
    EXPECT_EQ(dc, img.OwnDC());
    img.LoadDIBinDC(false);
    EXPECT_EQ(img.OwnDC(), dc) << "a managed DC stays";
    // Management is switched off during a loan, so that call has to undo the selection as well as
    // release the DC.
    img.LoadDIBinDC(true);
    img.ManageOwnDC(false);
    EXPECT_EQ(img.OwnDC(), nullptr);
    EXPECT_EQ(img.PrevBitmap(), nullptr);

    img.ManageOwnDC(true);
    ASSERT_TRUE(img.InitializeDIB(3, 3));
    EXPECT_NE(img.OwnDC(), nullptr) << "InitializeDIB makes the managed DC again";
    // With the picture selected, DestroyDIB must end the loan too. The managed DC goes with the
    // picture, although management was not switched off.
    img.LoadDIBinDC(true);
    img.DestroyDIB();
    EXPECT_EQ(img.OwnDC(), nullptr);
    EXPECT_EQ(img.PrevBitmap(), nullptr);
}

// A swap exchanges what belongs to the picture: handle, size, type, alpha setting and kept bytes.
// Tag and ManageOwnDC stay with the object. The two pictures differ in each of these, so a field
// left behind shows.
TEST(AlphaDib, SwapDIBs) {
    cAlphaDIB a, b;
    ASSERT_TRUE(a.InitializeDIB(2, 3));
    a.SetPixel(0, 0, 0x0000FF, 255);
    a.OriginalBytes() = {1};
    a.SetImageType(Png);
    a.Tag() = 1;
    ASSERT_TRUE(b.InitializeDIB(5, 1));
    b.SetImageType(Bitmap);
    b.Alpha(NoAlpha);
    b.ManageOwnDC(true);
    b.Tag() = 2;
    // Comparing handles shows that the storage itself changes owner instead of the pixels being
    // copied.
    const auto handleA = a.Handle(), handleB = b.Handle();

    // A null partner is accepted and changes nothing.
    a.SwapDIBs(nullptr);
    EXPECT_EQ(a.Handle(), handleA);

    // The swap takes place during a loan: the outgoing picture must leave a's DC and the incoming
    // one take its place.
    a.LoadDIBinDC(true);
    a.SwapDIBs(&b);
    EXPECT_EQ(a.Handle(), handleB);
    EXPECT_EQ(a.Width(), 5);
    EXPECT_EQ(a.Height(), 1);
    EXPECT_EQ(a.ImageType(), Bitmap);
    EXPECT_EQ(a.Alpha(), NoAlpha);
    EXPECT_TRUE(a.OriginalBytes().empty());
    EXPECT_NE(a.PrevBitmap(), nullptr) << "the new picture is selected where the old one was";
    EXPECT_EQ(b.Handle(), handleA);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.ImageType(), Png);
    EXPECT_EQ(b.Alpha(), BinaryAlpha);
    EXPECT_EQ(b.OriginalBytes(), std::vector<std::uint8_t>{1});
    std::int32_t alpha;
    EXPECT_EQ(b.GetPixel(0, 0, alpha, true), 0x0000FF);
    // Settings stay with each object.
    EXPECT_TRUE(b.ManageOwnDC());
    EXPECT_FALSE(a.ManageOwnDC());
    EXPECT_EQ(std::any_cast<int>(a.Tag()), 1);

    // Swapping back, still during the loan, must restore both objects.
    a.SwapDIBs(&b);
    EXPECT_EQ(a.Handle(), handleA);
    EXPECT_EQ(b.Handle(), handleB);
    EXPECT_EQ(a.ImageType(), Png);
    EXPECT_EQ(b.Width(), 5);
    // Ends the loan before the objects are destroyed.
    a.LoadDIBinDC(false);
}

}  // namespace
