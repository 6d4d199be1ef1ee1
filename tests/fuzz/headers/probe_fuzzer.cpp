// libFuzzer harness for the picture probe, held against each format's own
// reader under the same small limits (the last byte picks them): what the
// probe calls a size within the limits the reader takes at that size, what
// it calls too large the reader refuses as too large, and every answer
// keeps its own rules (a reason for every refusal, sizes of at least 1).
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/codecs/bmp_decode.h"
#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/ico_decode.h"
#include "imaging/codecs/picture_probe.h"
#include "imaging/codecs/png_decode.h"
#include "imaging/codecs/tga_decode.h"
#include "imaging/codecs/webp_decode.h"

namespace {

using codec::PictureFormat;
using codec::ProbeError;

// Traps instead of using assert, so the checks hold under NDEBUG too and the fuzzer keeps the
// input that failed.
void Expect(bool ok) {
    if (!ok) __builtin_trap();
}

// Too large must match in both directions, but damage in one only: a header the probe accepts may
// still fail in the reader, which goes on to things the probe did not judge.
void CheckPng(std::span<const std::uint8_t> bytes, const codec::PictureHeader& h,
              const codec::Limits& limits) {
    png::SpanSource source(bytes);
    const auto info = png::ReadInfo(source, nullptr, limits);
    Expect((h.error == ProbeError::TooLarge) == (!info && info.error() == png::Error::TooLarge));
    if (h.error == ProbeError::Damaged) Expect(!info);
    if (h.error != ProbeError::None) return;
    if (info) {
        Expect(static_cast<std::uint32_t>(info->header.width) == h.width &&
               static_cast<std::uint32_t>(info->header.height) == h.height);
    } else {
        // The probe has accepted the header here, so the reader may refuse for some other reason
        // but not for the header itself.
        Expect(info.error() != png::Error::BadHeader);
    }
}

// The strictest agreement: success and too large must each match in both directions, so any other
// refusal by one side must be a refusal by the other.
void CheckGif(std::span<const std::uint8_t> bytes, const codec::PictureHeader& h,
              const codec::Limits& limits) {
    const auto info = gif::ReadGifInfo(bytes, limits);
    Expect(info.ok() == (h.error == ProbeError::None));
    Expect((h.error == ProbeError::TooLarge) == (!info && info.error() == gif::Error::TooLarge));
    if (info) Expect(info->width == h.width && info->height == h.height);
}

// The reader may refuse for the work its decode needs, which the probe
// leaves to it, and may meet the limits before damage the probe found;
// otherwise they agree.
void CheckWebp(std::span<const std::uint8_t> bytes, const codec::PictureHeader& h,
               const codec::Limits& limits) {
    const auto info = webp::ReadWebpInfo(bytes, limits);
    if (info)
        Expect(h.error == ProbeError::None && info->width == h.width && info->height == h.height);
    if (h.error == ProbeError::None && !info) Expect(webp::IsOverLimit(info.error()));
    // This holds in one direction only: the reader may also go over a limit where the probe
    // answered None or Damaged.
    if (h.error == ProbeError::TooLarge) Expect(!info && webp::IsOverLimit(info.error()));
    if (h.error == ProbeError::Damaged) Expect(!info);
}

void CheckTga(std::span<const std::uint8_t> bytes, const codec::PictureHeader& h,
              const codec::Limits& limits) {
    const auto info = tga::ReadTgaInfo(bytes, limits);
    Expect(info.ok() == (h.error == ProbeError::None));
    Expect((h.error == ProbeError::TooLarge) == (!info && info.error() == tga::Error::TooLarge));
    if (info) Expect(info->width == h.width && info->height == h.height);
}

// Only headers the probe accepted are compared; its refusals pass unchecked here.
void CheckBmp(std::span<const std::uint8_t> bytes, const codec::PictureHeader& h,
              const codec::Limits& limits) {
    if (h.error != ProbeError::None) return;
    bmp::Fields f;
    // ReadFields has to run first, since it fills the fields IsPlain32 looks at. Plain 32-bit
    // files return from this branch, so ProbeVariant and its limits apply only to the other
    // variants.
    if (bmp::ReadFields(bytes, f) && bmp::IsPlain32(bytes, f)) {
        Expect(static_cast<std::uint32_t>(f.width) == h.width);
        return;
    }
    bmp::Geometry g;
    Expect(bmp::ProbeVariant(bytes, limits, g) == bmp::Error::None);
    Expect(static_cast<std::uint32_t>(g.width) == h.width &&
           static_cast<std::uint32_t>(g.height) == h.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    codec::ProbeSettings settings;
    // An empty input has no last byte to read and runs with the default settings. The option byte
    // also stays part of the picture bytes.
    if (size > 0) {
        const std::uint8_t option = data[size - 1];
        // The low four bits give 2^8 to 2^23 pixels. An option of 0x35 allows 2^13 = 8192 pixels,
        // a width of 300 and icons of 16, and leaves both JPEG limits at their larger values.
        settings.limits.maxPixels = std::uint64_t{1} << (8 + (option & 15));
        settings.limits.maxWidth = (option & 0x10) ? 300 : 0x7FFFFFFF;
        settings.iconWidth = settings.iconHeight = (option & 0x20) ? 16 : 256;
        settings.jpegLimits.maxScanBytes = (option & 0x40) ? 64 : std::size_t{1} << 20;
        settings.jpegLimits.maxSegments = (option & 0x80) ? 3 : 4096;
    }
    const codec::PictureHeader h = codec::ProbePicture(bytes, settings);

    Expect((h.format == PictureFormat::Unknown) == (h.error == ProbeError::NotRecognised));
    // The reason is read even on success, so it must point to a string, an empty one, and not be
    // null.
    Expect((*h.reason == 0) ==
           (h.error == ProbeError::None || h.error == ProbeError::NotRecognised));
    // A picture refused as too large still has to report its size.
    if (h.error == ProbeError::None || h.error == ProbeError::TooLarge) {
        Expect(h.width >= 1 && h.height >= 1);
    }
    if (h.error == ProbeError::None) Expect(codec::FitsImageObject(h.width, h.height));

    // The readers must get the very limits the probe had, or their too-large answers could rightly
    // differ.
    const codec::Limits& limits = settings.limits;
    switch (h.format) {
        case PictureFormat::Png:
            CheckPng(bytes, h, limits);
            break;
        case PictureFormat::Gif:
            CheckGif(bytes, h, limits);
            break;
        case PictureFormat::Tga:
            CheckTga(bytes, h, limits);
            break;
        case PictureFormat::Bmp:
            CheckBmp(bytes, h, limits);
            break;
        case PictureFormat::Webp:
            CheckWebp(bytes, h, limits);
            break;
        case PictureFormat::Icon:
        case PictureFormat::Cursor:
            // Must hold whatever error the probe gave, because this call takes no limits.
            Expect(ico::ReadIcoInfo(bytes).ok());
            break;
        // The braces give frame its own scope; without them the jump to the next case label would
        // cross its initialisation and not compile.
        case PictureFormat::Jpeg: {
            const auto frame = jpeg::ReadFrameHeader(bytes, settings.jpegLimits);
            // ReadFrameHeader gets the scan and segment limits but not the pixel limits, so a
            // frame that is too large still reads. With a limit of 256 pixels, a 20 x 20 picture
            // (400) is TooLarge to the probe, yet its frame is fine.
            Expect(frame.ok() == (h.error == ProbeError::None || h.error == ProbeError::TooLarge));
            if (frame) Expect(frame->width == h.width && frame->height == h.height);
            break;
        }
        case PictureFormat::Unknown:
            Expect(!tga::ReadTgaInfo(bytes, limits) && !ico::ReadIcoInfo(bytes));
            break;
    }
    return 0;
}
