// The system's imaging codecs (Wine's windowscodecs here) on a TIFF, which
// the engine has no reader of its own for: the first frame's pixels rows
// bottom-up, the orientation the codec reports, the limits judged before
// the caller allocates, and refusals by name.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/platform/system_codecs.h"
#include "tests/unit/imaging/tiff_builder.h"

namespace {

using system_codecs::Error;
using tifftest::Bytes;
using tifftest::MakeTiff;

const std::vector<std::uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF,
                                             0x102030, 0xFFFFFF, 0x808080};

struct Decoded {
    Error error = Error::None;
    system_codecs::Frame frame;
    std::vector<std::uint8_t> pixels;
    int allocations = 0;
};

Decoded Decode(const Bytes& data, const codec::Limits& limits = {}, bool refuseMemory = false) {
    Decoded d;
    d.error = system_codecs::Decode(data, limits, d.frame, [&](std::uint32_t w, std::uint32_t h) {
        ++d.allocations;
        if (refuseMemory) return codec::PixelSpan{};
        d.pixels.assign(std::size_t{w} * h * 4, 0xCD);
        return codec::PixelSpan{d.pixels.data(), d.pixels.size(), w, h};
    });
    return d;
}

// The pixel (x, y) from the top of a w-wide picture, as 0xAARRGGBB.
std::uint32_t Px(const Decoded& d, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = ((d.frame.height - 1 - y) * std::size_t{d.frame.width} + x) * 4;
    std::uint32_t v;
    std::memcpy(&v, d.pixels.data() + at, 4);
    return v;
}

TEST(SystemCodecs, FirstFrameAsPremultipliedRowsBottomUp) {
    const Decoded d = Decode(MakeTiff(3, 2, kColours));
    ASSERT_EQ(d.error, Error::None) << system_codecs::ErrorName(d.error);
    EXPECT_EQ(d.frame.width, 3u);
    EXPECT_EQ(d.frame.height, 2u);
    EXPECT_EQ(d.frame.orientation, 0) << "none in the file, none reported";
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Px(d, i % 3, i / 3), 0xFF000000u | kColours[i]) << i;
}

TEST(SystemCodecs, OrientationTheCodecReports) {
    const Decoded d = Decode(MakeTiff(3, 2, kColours, 6));
    ASSERT_EQ(d.error, Error::None);
    EXPECT_EQ(d.frame.orientation, 6);
    // Stored as it is: turning it is the loader's work.
    EXPECT_EQ(d.frame.width, 3u);
}

TEST(SystemCodecs, Refusals) {
    codec::Limits fivePixels;
    fivePixels.maxPixels = 5;
    codec::Limits narrow;
    narrow.maxWidth = 2;
    Bytes cut = MakeTiff(3, 2, kColours);
    cut.resize(30);  // inside the directory
    struct Case {
        const char* name;
        Bytes data;
        codec::Limits limits;
        bool refuseMemory;
        Error want;
        bool sized;  // the size was read before the refusal
    };
    const Case cases[] = {
        {"over the pixel limit", MakeTiff(3, 2, kColours), fivePixels, false, Error::TooLarge,
         true},
        {"over the width limit", MakeTiff(3, 2, kColours), narrow, false, Error::TooLarge, true},
        {"no memory for the picture", MakeTiff(3, 2, kColours), {}, true, Error::OutOfMemory, true},
        {"no picture", Bytes(64, 'x'), {}, false, Error::NotRecognised, false},
        {"empty", {}, {}, false, Error::NotRecognised, false},
        {"cut in its directory", cut, {}, false, Error::Damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.data, c.limits, c.refuseMemory);
        EXPECT_EQ(d.error, c.want) << system_codecs::ErrorName(d.error);
        EXPECT_EQ(d.frame.width != 0, c.sized);
        // Nothing is asked of the caller for a picture it may not have.
        EXPECT_EQ(d.allocations, c.want == Error::OutOfMemory ? 1 : 0);
    }
}

}  // namespace
