// The Windows Imaging Component as the loader's last resort: a decoder for
// the bytes in memory, its first frame converted to premultiplied BGRA by
// the component's own converter and copied into the caller's pixels.
#include <windows.h>

#include <propidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/codecs/picture_probe.h"
#include "imaging/platform/system_codecs.h"
#include "util/scoped_win.h"

namespace system_codecs {
namespace {

// PropVariantInit ... PropVariantClear.
class PropVariant {
   public:
    PropVariant() { PropVariantInit(&value_); }
    ~PropVariant() { PropVariantClear(&value_); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
    PROPVARIANT* get() { return &value_; }

   private:
    PROPVARIANT value_;
};

// The orientation tag where each container keeps it: a JPEG's EXIF, a
// TIFF's (or a HEIF's) own IFD, and the photo property the system maps
// them to, for codecs that answer only that.
std::uint8_t ReadOrientation(IWICBitmapFrameDecode* frame) {
    IWICMetadataQueryReader* raw = nullptr;
    if (FAILED(frame->GetMetadataQueryReader(&raw)) || raw == nullptr) return 0;
    const scoped::Com<IWICMetadataQueryReader> reader(raw);
    for (const wchar_t* query :
         {L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}", L"System.Photo.Orientation"}) {
        PropVariant value;
        if (FAILED(reader->GetMetadataByName(query, value.get()))) continue;
        const PROPVARIANT& v = *value.get();
        std::uint32_t n = 0;
        if (v.vt == VT_UI2) {
            n = v.uiVal;
        } else if (v.vt == VT_UI4) {
            n = v.ulVal;
        } else if (v.vt == VT_UI1) {
            n = v.bVal;
        } else {
            continue;
        }
        if (n >= 1 && n <= 8) return static_cast<std::uint8_t>(n);
    }
    return 0;
}

// The frame's rows come top-down; the image object's go bottom-up.
void FlipRows(const codec::PixelSpan& out) {
    const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
    std::vector<std::uint8_t> row(stride);
    for (std::uint32_t top = 0, bottom = out.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = out.Row(top);
        std::uint8_t* b = out.Row(bottom);
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

}  // namespace

Error Decode(std::span<const std::uint8_t> data, const codec::Limits& limits, Frame& frame,
             const Allocate& allocate) {
    frame = {};
    if (data.empty()) return Error::NotRecognised;
    // A memory stream's size is a DWORD.
    if (data.size() > 0xFFFFFFFFu) return Error::TooLarge;
    // The caller's thread may already be in an apartment of either model;
    // the factory serves both.
    const scoped::ComApartment apartment(COINIT_APARTMENTTHREADED);

    IWICImagingFactory* rawFactory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&rawFactory))) ||
        rawFactory == nullptr) {
        return Error::Unavailable;
    }
    const scoped::Com<IWICImagingFactory> factory(rawFactory);

    IWICStream* rawStream = nullptr;
    if (FAILED(factory->CreateStream(&rawStream)) || rawStream == nullptr)
        return Error::Unavailable;
    const scoped::Com<IWICStream> stream(rawStream);
    // The stream only reads: the const is the codec's promise, not the API's.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()),
                                            static_cast<DWORD>(data.size())))) {
        return Error::Unavailable;
    }

    IWICBitmapDecoder* rawDecoder = nullptr;
    const HRESULT found = factory->CreateDecoderFromStream(
        stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &rawDecoder);
    if (FAILED(found) || rawDecoder == nullptr) {
        // A codec that knew the data but failed on it answers otherwise.
        return found == WINCODEC_ERR_COMPONENTNOTFOUND ? Error::NotRecognised : Error::Damaged;
    }
    const scoped::Com<IWICBitmapDecoder> decoder(rawDecoder);

    IWICBitmapFrameDecode* rawFrame = nullptr;
    if (FAILED(decoder->GetFrame(0, &rawFrame)) || rawFrame == nullptr) return Error::Damaged;
    const scoped::Com<IWICBitmapFrameDecode> first(rawFrame);

    UINT width = 0, height = 0;
    if (FAILED(first->GetSize(&width, &height)) || width == 0 || height == 0) return Error::Damaged;
    frame.width = width;
    frame.height = height;
    if (!limits.SizeFits(width, height) || !codec::FitsImageObject(width, height))
        return Error::TooLarge;
    frame.orientation = ReadOrientation(first.get());

    IWICFormatConverter* rawConverter = nullptr;
    if (FAILED(factory->CreateFormatConverter(&rawConverter)) || rawConverter == nullptr)
        return Error::Unavailable;
    const scoped::Com<IWICFormatConverter> converter(rawConverter);
    if (FAILED(converter->Initialize(first.get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return Error::Damaged;
    }

    const codec::PixelSpan out = allocate(width, height);
    if (!out.Holds(width, height)) return Error::OutOfMemory;
    // FitsImageObject: the stride and the whole size fit a UINT.
    const UINT stride = width * 4;
    const UINT bytes = stride * height;
    // Top-down into the whole buffer in one call (a codec may decode the
    // frame again for every rectangle it is asked for), then flipped.
    if (FAILED(converter->CopyPixels(nullptr, stride, bytes, out.bits))) return Error::Damaged;
    FlipRows(out);
    return Error::None;
}

}  // namespace system_codecs
