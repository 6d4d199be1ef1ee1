// cBMPparser: reading through the plain 32-bit path or the variant decoder,
// and writing 24- or 32-bit bitmaps.
#include "imaging/bmp_parser.h"

#include <cstring>
#include <limits>
#include <new>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/bmp_decode.h"
#include "imaging/graphic_parsers.h"
#include "imaging/source_file.h"

namespace {

// The image object's own limit: width x height x 4 within a signed 32-bit
// integer.
constexpr std::uint64_t kMaxPixels = std::numeric_limits<std::int32_t>::max() / 4;

bool LoadPlain32(std::span<const std::uint8_t> view, const bmp::Fields& f, cAlphaDIB& host) {
    if (!host.InitializeDIB(f.width, f.height)) return false;
    bmp::CopyPlain32(view, f, host.BitsPointer());
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(host), true, kind, hint);
    host.Alpha(kind);
    host.SetImageType(hint);
    return true;
}

bool LoadVariant(std::span<const std::uint8_t> view, cAlphaDIB& host) {
    bmp::Geometry g;
    if (bmp::ProbeVariant(view, kMaxPixels, g) != bmp::Error::None) return false;
    if (!host.InitializeDIB(g.width, g.height)) return false;
    if (bmp::DecodeVariant(view, kMaxPixels, host.BitsPointer()) != bmp::Error::None) {
        host.DestroyDIB();
        return false;
    }
    host.Alpha(NoAlpha);
    host.SetImageType(Bitmap);
    return true;
}

}  // namespace

bool cBMPparser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                            std::size_t streamOffset, std::size_t streamLength) {
    if (streamOffset > inStream.size() || streamLength > inStream.size() - streamOffset) {
        return false;
    }
    const std::span<const std::uint8_t> view = inStream.subspan(streamOffset, streamLength);
    bmp::Fields f;
    const bool isBm = bmp::ReadFields(view, f);
    if (isBm) {
        if (f.width < 1 || f.height == 0) return false;
        if (bmp::IsPlain32(view, f)) return LoadPlain32(view, f, cHost);
        if (LoadVariant(view, cHost)) return true;
    }
    return bmp_platform::DecodeWithPlatform(inStream, streamOffset, streamLength, cHost,
                                            isBm ? f.bitCount : 0);
}

bool cBMPparser::SaveAsBMP(cAlphaDIB& cHost, std::wstring_view fileName,
                           std::vector<std::uint8_t>& outStream, bool Keep32bppFormat,
                           std::int32_t TransparentFillColor) {
    if (cHost.Handle() == nullptr) return false;
    std::unique_ptr<SourceFile> file;
    if (!fileName.empty()) {
        file = SourceFile::Open(fileName, SourceFile::Mode::Write, false);
        if (!file) return false;
    }
    // The pixels' own alpha decides, not the image object's setting.
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);

    const std::int32_t width = cHost.Width();
    const std::int32_t height = cHost.Height();
    std::uint16_t bitCount = 24;
    ByteArray rows;
    std::span<const std::uint8_t> pixels;
    try {
        if (kind == NoAlpha) {
            DibBitsLayout layout;
            layout.as2dArray = false;
            layout.as32bpp = false;
            if (!cHost.GetDIBbits(rows, layout)) return false;
            pixels = rows.bytes;
        } else if (!Keep32bppFormat) {
            GraphicParsers::BlendOverColor(cHost, TransparentFillColor, rows, true);
            pixels = rows.bytes;
        } else {
            bitCount = 32;
            pixels = {cHost.BitsPointer(), static_cast<std::size_t>(width) * height * 4};
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint32_t stride = static_cast<std::uint32_t>(
        GraphicParsers::AlignedScanWidth(static_cast<std::uint8_t>(bitCount), width));
    const std::uint64_t pixelBytes = std::uint64_t{stride} * static_cast<std::uint32_t>(height);
    if (pixelBytes + 54 > std::numeric_limits<std::uint32_t>::max() || pixels.size() < pixelBytes) {
        return false;
    }
    std::uint8_t header[54];
    bmp::WriteHeader(header, width, height, bitCount, static_cast<std::uint32_t>(pixelBytes));
    pixels = pixels.first(static_cast<std::size_t>(pixelBytes));

    if (file) {
        if (!file->Write(header)) return false;
        return file->Write(pixels);
    }
    try {
        outStream.assign(header, header + 54);
        outStream.insert(outStream.end(), pixels.begin(), pixels.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
