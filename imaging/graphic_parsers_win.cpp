// Files and OLE pictures for GraphicParsers.
#include "imaging/graphic_parsers_win.h"

#include <cstring>
#include <string>

namespace GraphicParsers {

namespace {

// A false argument does not force the ANSI calls: the wide ones are also taken when the desktop
// window is a Unicode window.
bool UseWide(bool useWide) {
    return useWide || IsWindowUnicode(GetDesktopWindow()) != FALSE;
}

// Converts in two passes, first for the size and then for the text. Length -1 makes the count
// include the closing zero, so "abc" gives n = 4 and the last resize leaves 3 characters. The copy
// into `w` supplies that zero, which a string view need not have. A failed conversion gives an
// empty string.
std::string Narrow(std::wstring_view path) {
    const std::wstring w(path);
    const int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n) - 1);
    return s;
}

DWORD Attributes(std::wstring_view path, bool wide) {
    return wide ? GetFileAttributesW(std::wstring(path).c_str())
                : GetFileAttributesA(Narrow(path).c_str());
}

// Normal + archive + system + hidden + read-only: opening for reading
// accepts whatever attributes the file has.
constexpr DWORD kReadAttributes = 0xA7;

}  // namespace

// Anything with readable attributes counts, a directory too; a path whose attributes cannot be
// queried counts as absent.
bool FileExists(std::wstring_view path, bool useWide) {
    return Attributes(path, UseWide(useWide)) != INVALID_FILE_ATTRIBUTES;
}

// DeleteFile refuses a read-only file, so the attributes are reset first; if that fails, no
// deletion is tried.
bool RemoveFile(std::wstring_view path, bool useWide) {
    if (UseWide(useWide)) {
        const std::wstring w(path);
        return SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileW(w.c_str());
    }
    const std::string a = Narrow(path);
    return SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(a.c_str());
}

// Failure comes back as INVALID_HANDLE_VALUE, not null, and the caller closes a good handle.
// Writing empties an existing file at once, since the disposition is CREATE_ALWAYS.
HANDLE OpenFileHandle(std::wstring_view path, bool forReading, bool useWide) {
    const bool wide = UseWide(useWide);
    DWORD access, share, disposition, attributes;
    if (forReading) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        disposition = OPEN_EXISTING;
        attributes = kReadAttributes;
    } else {
        // CREATE_ALWAYS fails on an existing hidden or system file unless the same attributes are
        // passed, so they are read before the file is opened. A new file has none to read and gets
        // the normal ones.
        attributes = Attributes(path, wide);
        if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
        access = GENERIC_READ | GENERIC_WRITE;
        // No sharing: while the file is being written nobody else can open it.
        share = 0;
        disposition = CREATE_ALWAYS;
    }
    if (wide) {
        return CreateFileW(std::wstring(path).c_str(), access, share, nullptr, disposition,
                           attributes, nullptr);
    }
    return CreateFileA(Narrow(path).c_str(), access, share, nullptr, disposition, attributes,
                       nullptr);
}

// Copies the range into global memory, wraps that in a stream and lets OLE read the picture from
// it. The caller owns the returned reference and must Release it; null stands for a bad range, an
// empty one or any failed step.
IPicture* PictureFromBytes(std::span<const std::uint8_t> bytes, std::size_t start,
                           std::size_t length) {
    if (length == 0 || start > bytes.size() || length > bytes.size() - start) return nullptr;
    // CreateStreamOnHGlobal requires a movable block, which has no fixed address until it is
    // locked.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, length);
    if (mem == nullptr) return nullptr;
    void* p = GlobalLock(mem);
    if (p == nullptr) {
        GlobalFree(mem);
        return nullptr;
    }
    std::memcpy(p, bytes.data() + start, length);
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it on its last Release. Only when no stream
    // was made is the block still ours to free.
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream)) || stream == nullptr) {
        GlobalFree(mem);
        return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(
            OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)))) {
        picture = nullptr;
    }
    stream->Release();  // frees the memory block with it
    return picture;
}

// The type picks the union member of PICTDESC that takes the handle, so it must match what the
// handle really is. Other types give null.
IPicture* PictureFromHandle(HANDLE handle, short pictureType) {
    if (handle == nullptr) return nullptr;
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof(desc);
    desc.picType = static_cast<UINT>(pictureType);
    switch (pictureType) {
        case PICTYPE_BITMAP:
            desc.bmp.hbitmap = static_cast<HBITMAP>(handle);
            break;
        case PICTYPE_METAFILE:
            desc.wmf.hmeta = static_cast<HMETAFILE>(handle);
            break;
        case PICTYPE_ICON:
            desc.icon.hicon = static_cast<HICON>(handle);
            break;
        case PICTYPE_ENHMETAFILE:
            desc.emf.hemf = static_cast<HENHMETAFILE>(handle);
            break;
        default:
            return nullptr;
    }
    IPicture* picture = nullptr;
    // TRUE makes the picture own the handle: after a success the caller must not delete it, as the
    // picture does so when it is destroyed.
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE,
                                        reinterpret_cast<void**>(&picture)))) {
        return nullptr;
    }
    return picture;
}

}  // namespace GraphicParsers
