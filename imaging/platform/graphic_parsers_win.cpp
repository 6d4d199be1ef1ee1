// Files and OLE pictures for GraphicParsers.
#include "imaging/platform/graphic_parsers_win.h"

#include <cstring>
#include <string>

#include "util/scoped_win.h"
#include "util/text.h"

namespace GraphicParsers {

namespace {

// A true flag settles the choice without asking the desktop window; false leaves it to the system,
// so it does not force the ANSI calls.
bool UseWide(bool useWide) {
    return useWide || IsWindowUnicode(GetDesktopWindow()) != FALSE;
}

// Gives INVALID_FILE_ATTRIBUTES when the query fails, which callers take as "no such file". The
// string copies supply the terminating null that a view need not have.
DWORD Attributes(std::wstring_view path, bool wide) {
    return wide ? GetFileAttributesW(std::wstring(path).c_str())
                : GetFileAttributesA(text::AnsiFromWide(path).c_str());
}

// Normal + archive + system + hidden + read-only: opening for reading
// accepts whatever attributes the file has.
constexpr DWORD kReadAttributes = 0xA7;

}  // namespace

// Only the attributes are asked for, so a directory counts as existing too.
bool FileExists(std::wstring_view path, bool useWide) {
    return Attributes(path, UseWide(useWide)) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(std::wstring_view path, bool useWide) {
    if (UseWide(useWide)) {
        const std::wstring w(path);
        // The delete runs only once the attributes are changed; if it then fails, the file remains
        // with normal attributes.
        return SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileW(w.c_str());
    }
    const std::string a = text::AnsiFromWide(path);
    return SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(a.c_str());
}

HANDLE OpenFileHandle(std::wstring_view path, bool forReading, bool useWide) {
    const bool wide = UseWide(useWide);
    DWORD access, share, disposition, attributes;
    if (forReading) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        disposition = OPEN_EXISTING;
        attributes = kReadAttributes;
    } else {
        // Read before the file is recreated: CREATE_ALWAYS is denied on an existing hidden or
        // system file unless the same attributes are passed again. A new file has none to read and
        // gets the normal ones.
        attributes = Attributes(path, wide);
        if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
    }
    if (wide) {
        return CreateFileW(std::wstring(path).c_str(), access, share, nullptr, disposition,
                           attributes, nullptr);
    }
    return CreateFileA(text::AnsiFromWide(path).c_str(), access, share, nullptr, disposition, attributes,
                       nullptr);
}

IStream* StreamOverCopy(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (memory == nullptr) return nullptr;
    {
        // The inner scope ends the lock before the block is handed to the stream.
        scoped::GlobalLocked locked(memory);
        if (locked.get() == nullptr) {
            GlobalFree(memory);
            return nullptr;
        }
        std::memcpy(locked.get(), bytes.data(), bytes.size());
    }
    IStream* stream = nullptr;
    // TRUE passes the block to the stream, which frees it on its last release. Until that succeeds
    // the block belongs to this function, so the failure path frees it.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || stream == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    return stream;
}

IPicture* PictureFromBytes(std::span<const std::uint8_t> bytes, std::size_t start,
                           std::size_t length) {
    // The start is checked first so that the subtraction cannot wrap, and start + length, which
    // could overflow, is never formed. With 10 bytes and start 8, length 2 passes and length 3
    // gives null.
    if (length == 0 || start > bytes.size() || length > bytes.size() - start) return nullptr;
    scoped::Com<IStream> stream(StreamOverCopy(bytes.subspan(start, length)));
    if (!stream.get()) return nullptr;
    IPicture* picture = nullptr;
    if (FAILED(OleLoadPicture(stream.get(), 0, FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&picture)))) {
        picture = nullptr;
    }
    return picture;  // the stream, released here, frees the memory block with it
}

IPicture* PictureFromHandle(HANDLE handle, short pictureType) {
    if (handle == nullptr) return nullptr;
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof(desc);
    desc.picType = static_cast<UINT>(pictureType);
    // PICTDESC holds the handle in a union, so the type decides which member is filled. Other
    // types are turned away before OLE sees the handle, which leaves it with the caller.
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
    // TRUE makes the picture the owner of the handle, so after success the caller must not delete
    // it.
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE,
                                        reinterpret_cast<void**>(&picture)))) {
        return nullptr;
    }
    return picture;
}

}  // namespace GraphicParsers
