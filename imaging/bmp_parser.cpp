// cBMPparser: reading through the plain 32-bit path or the variant decoder,
// and writing 24- or 32-bit bitmaps.
#include "imaging/bmp_parser.h"

#include <cstring>
#include <limits>
#include <new>

#include "imaging/alpha_dib.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/save_target.h"

namespace {

// The file header and the smallest info header (OS/2 1.x core).
constexpr std::size_t kSmallestHeaders = 14 + 12;

// The span borrows the host's buffer and takes its size from the host, so build it after
// InitializeDIB has succeeded and use it while that buffer exists.
codec::PixelSpan PixelsOf(cAlphaDIB& host) {
    return {host.BitsPointer(),
            static_cast<std::size_t>(host.Width()) * static_cast<std::size_t>(host.Height()) * 4,
            static_cast<std::uint32_t>(host.Width()), static_cast<std::uint32_t>(host.Height())};
}

// The copy runs before the alpha check because the check reads the finished pixels. A failed copy
// destroys the picture, so the host is not left holding rows that were never filled.
bmp::Error LoadPlain32(std::span<const std::uint8_t> view, const bmp::Fields& f, cAlphaDIB& host) {
    if (!host.InitializeDIB(f.width, f.height)) return bmp::Error::TooLarge;
    const bmp::Error e = bmp::CopyPlain32(view, f, PixelsOf(host));
    if (e != bmp::Error::None) {
        host.DestroyDIB();
        return e;
    }
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(host), true, kind, hint);
    host.Alpha(kind);
    host.SetImageType(hint);
    return bmp::Error::None;
}

bmp::Error LoadVariant(std::span<const std::uint8_t> view, const codec::Limits& limits,
                       cAlphaDIB& host) {
    bmp::Geometry g;
    // The size must be known before the host can be allocated, so the headers are parsed here for
    // the geometry and again inside DecodeVariant with the same limits.
    bmp::Error e = bmp::ProbeVariant(view, limits, g);
    if (e != bmp::Error::None) return e;
    if (!host.InitializeDIB(g.width, g.height)) return bmp::Error::TooLarge;
    e = bmp::DecodeVariant(view, limits, PixelsOf(host));
    if (e != bmp::Error::None) {
        host.DestroyDIB();
        return e;
    }
    // Each pixel the variant decoder writes has alpha 255, even one whose palette entry is
    // missing, so no alpha scan is needed.
    host.Alpha(NoAlpha);
    host.SetImageType(Bitmap);
    return bmp::Error::None;
}

}  // namespace

bool cBMPparser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost,
                            std::size_t streamOffset, std::size_t streamLength) {
    lastError_ = bmp::Error::NotBmp;
    // The length is compared with what remains after the offset because offset plus length could
    // wrap. With 100 bytes and offset 60, at most 40 are accepted. A bad range reports NotBmp.
    if (streamOffset > inStream.size() || streamLength > inStream.size() - streamOffset) {
        return false;
    }
    const std::span<const std::uint8_t> view = inStream.subspan(streamOffset, streamLength);
    // "BM" and less than the smallest headers: a bitmap cut short, which the
    // platform's decoder would read past.
    if (view.size() >= 2 && view[0] == 'B' && view[1] == 'M' && view.size() < kSmallestHeaders) {
        lastError_ = bmp::Error::Truncated;
        return false;
    }
    bmp::Fields f;
    const bool isBm = bmp::ReadFields(view, f);
    if (isBm) {
        // Returning here keeps a bitmap without a usable size away from the platform decoder as
        // well.
        if (f.width < 1 || f.height == 0) {
            lastError_ = bmp::Error::BadSize;
            return false;
        }
        if (bmp::IsPlain32(view, f)) {
            lastError_ = LoadPlain32(view, f, cHost);
            return lastError_ == bmp::Error::None;
        }
        // A failure here does not return: on Windows the platform decoder still gets its turn, and
        // if that fails too, lastError_ keeps the variant decoder's reason. A failure on the plain
        // 32-bit path is final.
        lastError_ = LoadVariant(view, limits_, cHost);
        if (lastError_ == bmp::Error::None) return true;
    }
#ifdef _WIN32
    const bool ok = bmp_platform::DecodeWithPlatform(inStream, streamOffset, streamLength, cHost,
                                                     isBm ? f.bitCount : 0);
    if (ok) lastError_ = bmp::Error::None;
    return ok;
#else
    // No platform picture decoder: what neither path takes is refused.
    return false;
#endif
}

bool cBMPparser::SaveAsBMP(cAlphaDIB& cHost, std::wstring_view fileName,
                           std::vector<std::uint8_t>& outStream, bool Keep32bppFormat,
                           std::int32_t TransparentFillColor) {
    if (cHost.Handle() == nullptr) return false;
    // The pixels' own alpha decides, not the image object's setting.
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(cHost), false, kind, hint);

    const std::int32_t width = cHost.Width();
    const std::int32_t height = cHost.Height();
    std::uint16_t bitCount = 24;
    // Owns the converted rows. `pixels` merely views them, so this must stay alive and unchanged
    // until the bytes are in `file`.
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
            // No copy is made: the view reads the host's own buffer, alpha included.
            pixels = {cHost.BitsPointer(), static_cast<std::size_t>(width) * height * 4};
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint32_t stride = static_cast<std::uint32_t>(
        GraphicParsers::AlignedScanWidth(static_cast<std::uint8_t>(bitCount), width));
    const std::uint64_t pixelBytes = std::uint64_t{stride} * static_cast<std::uint32_t>(height);
    // The file header's size field has 32 bits, so the pixel data may take at most 4294967295 - 54
    // = 4294967241 bytes. The second test meets the precondition of first() below.
    if (pixelBytes + 54 > std::numeric_limits<std::uint32_t>::max() || pixels.size() < pixelBytes) {
        return false;
    }
    std::uint8_t header[54];
    bmp::WriteHeader(header, width, height, bitCount, static_cast<std::uint32_t>(pixelBytes));
    pixels = pixels.first(static_cast<std::size_t>(pixelBytes));

    std::vector<std::uint8_t> file;
    try {
        file.reserve(54 + pixels.size());
        file.assign(header, header + 54);
        file.insert(file.end(), pixels.begin(), pixels.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // outStream is first handed over here, so an earlier failure leaves it as the caller passed
    // it.
    return SaveTarget(fileName, outStream).Write(std::move(file));
}
