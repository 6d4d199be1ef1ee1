// Loading GDI+'s flat API by name, and its encoder list.
#include "imaging/platform/gdiplus_flat_win.h"

#include <cwctype>
#include <memory>

namespace gdiplus_flat {

namespace {

// Looks `name` up into `slot`; false when the DLL does not export it.
template <class F>
bool Find(HMODULE dll, const char* name, F& slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    return slot != nullptr;
}

bool LoadAll(HMODULE dll, Api& a) {
    return Find(dll, "GdiplusStartup", a.GdiplusStartup) &&
           Find(dll, "GdiplusShutdown", a.GdiplusShutdown) &&
           Find(dll, "GdipLoadImageFromFile", a.GdipLoadImageFromFile) &&
           Find(dll, "GdipLoadImageFromStream", a.GdipLoadImageFromStream) &&
           Find(dll, "GdipGetImageBounds", a.GdipGetImageBounds) &&
           Find(dll, "GdipCreateFromHDC", a.GdipCreateFromHDC) &&
           Find(dll, "GdipDeleteGraphics", a.GdipDeleteGraphics) &&
           Find(dll, "GdipDrawImageRectRectI", a.GdipDrawImageRectRectI) &&
           Find(dll, "GdipDisposeImage", a.GdipDisposeImage) &&
           Find(dll, "GdipCreateBitmapFromScan0", a.GdipCreateBitmapFromScan0) &&
           Find(dll, "GdipImageRotateFlip", a.GdipImageRotateFlip) &&
           Find(dll, "GdipSetInterpolationMode", a.GdipSetInterpolationMode) &&
           Find(dll, "GdipCreateImageAttributes", a.GdipCreateImageAttributes) &&
           Find(dll, "GdipSetImageAttributesColorMatrix", a.GdipSetImageAttributesColorMatrix) &&
           Find(dll, "GdipDisposeImageAttributes", a.GdipDisposeImageAttributes) &&
           Find(dll, "GdipRotateWorldTransform", a.GdipRotateWorldTransform) &&
           Find(dll, "GdipTranslateWorldTransform", a.GdipTranslateWorldTransform) &&
           Find(dll, "GdipGetImageEncodersSize", a.GdipGetImageEncodersSize) &&
           Find(dll, "GdipGetImageEncoders", a.GdipGetImageEncoders) &&
           Find(dll, "GdipSaveImageToStream", a.GdipSaveImageToStream);
}

const Api* LoadApi() {
    // The plain name and the normal search order, as every optional
    // component of the engine is found.
    HMODULE dll = LoadLibraryW(L"gdiplus.dll");
    if (dll == nullptr) return nullptr;
    static Api api{};
    if (!LoadAll(dll, api)) {
        FreeLibrary(dll);
        return nullptr;
    }
    return &api;  // the DLL stays: sessions outlive the objects that start them
}

bool SameIgnoringCase(const WCHAR* a, std::wstring_view b) {
    if (a == nullptr) return false;
    std::size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return a[i] == 0 && i == b.size();
}

}  // namespace

const Api* Functions() {
    static const Api* api = LoadApi();
    return api;
}

std::int32_t FindEncoderClsid(const Api& api, std::wstring_view mimeType, CLSID& clsid) {
    UINT count = 0, bytes = 0;
    if (api.GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0 ||
        bytes < count * sizeof(Gdiplus::ImageCodecInfo)) {
        return -1;
    }
    // One block: the records, then the texts and signatures they point into.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[bytes]);
    if (!block) return -1;
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.get());
    if (api.GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return -1;
    for (UINT i = 0; i < count; ++i) {
        if (SameIgnoringCase(codecs[i].MimeType, mimeType)) {
            clsid = codecs[i].Clsid;
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

}  // namespace gdiplus_flat
