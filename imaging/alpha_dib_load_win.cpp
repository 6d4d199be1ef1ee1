// cAlphaDIB loading from Windows sources: resources, OLE picture objects, GDI
// handles, the clipboard, and files pasted or dropped. Icons and cursors go
// to the icon reader.
#include <windows.h>
#include <olectl.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/ico_parser.h"
#include "imaging/platform/graphic_parsers_win.h"
#include "util/scoped_win.h"
#include "util/text.h"

namespace {

// Win32 takes a numeric resource id as a small integer carried in the pointer itself. A named id
// gives a pointer into the string that id holds, so the result must not outlive id.
const wchar_t* ResourceName(const ResourceId& id) {
    if (const auto* n = std::get_if<std::int32_t>(&id)) {
        return MAKEINTRESOURCEW(static_cast<WORD>(*n));
    }
    return std::get<std::wstring>(id).c_str();
}

// The names of a file-list block (DROPFILES): zero-terminated names, wide or
// narrow as its header says, ending with an empty one.
std::vector<std::wstring> DropNames(HGLOBAL block) {
    // Names are copied out, so the list stays valid once the block is unlocked or released. A
    // block that cannot be locked, or a header that does not fit in it, gives an empty list.
    std::vector<std::wstring> names;
    const SIZE_T size = GlobalSize(block);
    const scoped::GlobalLocked locked(block);
    const auto* base = static_cast<const BYTE*>(locked.get());
    if (base == nullptr) return names;
    const auto* header = reinterpret_cast<const DROPFILES*>(base);
    // The block's size is checked before the header is read, and pFiles, the offset of the first
    // name from the start of the block, must fall inside it.
    if (size >= sizeof(DROPFILES) && header->pFiles < size) {
        SIZE_T pos = header->pFiles;
        if (header->fWide) {
            // With pFiles 20 and size 26, holding the wide name "a", the letter is read at 20 and
            // its zero at 22. The next name starts at 24, where a zero gives an empty name and
            // ends the list.
            while (pos + sizeof(wchar_t) <= size) {
                std::wstring name;
                wchar_t c;
                // The bound is tested before the copy, so a last name without its zero ends at the
                // end of the block and is still listed. memcpy is used because pFiles may put the
                // names at an odd address.
                while (pos + sizeof c <= size && (std::memcpy(&c, base + pos, sizeof c), c != 0)) {
                    name.push_back(c);
                    pos += sizeof c;
                }
                pos += sizeof c;
                if (name.empty()) break;
                names.push_back(std::move(name));
            }
        } else {
            while (pos < size) {
                std::string name;
                while (pos < size && base[pos] != 0) name.push_back(static_cast<char>(base[pos++]));
                ++pos;
                if (name.empty()) break;
                names.push_back(text::WideFromAnsi(name));
            }
        }
    }
    return names;
}

bool DropIsWide(HGLOBAL block) {
    const scoped::GlobalLocked locked(block);
    const auto* files = static_cast<const DROPFILES*>(locked.get());
    return files != nullptr && files->fWide != FALSE;
}

// A metafile handle as an enhanced metafile (picture objects draw those
// without extents of their own); the old handle is freed.
HENHMETAFILE EnhancedFromMetafile(HMETAFILE handle) {
    // Takes ownership at once, so the handle is freed on the failure return too. The caller must
    // not use it after this call.
    const scoped::MetaFile metafile(handle);
    // The first call, without a buffer, only asks for the size; the second fills the buffer.
    const UINT size = GetMetaFileBitsEx(metafile.get(), 0, nullptr);
    if (size == 0) return nullptr;
    std::vector<BYTE> bits(size);
    GetMetaFileBitsEx(metafile.get(), size, bits.data());
    return SetWinMetaFileBits(size, bits.data(), nullptr, nullptr);
}

}  // namespace

bool cAlphaDIB::LoadPicture_Resource(const ResourceId& ResIndex, const ResourceId& ResSection,
                                     void* ModuleGlobal, std::int32_t iconCx, std::int32_t iconCy,
                                     std::int64_t streamStart, std::int64_t streamLength,
                                     std::int32_t iconBitDepth) {
    // Without a module the resource is sought in the program's executable, not in a DLL this code
    // may be linked into.
    HMODULE module =
        ModuleGlobal != nullptr ? static_cast<HMODULE>(ModuleGlobal) : GetModuleHandleW(nullptr);
    // A named section holds raw file bytes and goes through the common stream loader. A numeric
    // one is a standard Windows resource, which LoadImageW must turn into a handle first. The icon
    // and stream arguments matter to the named kind alone.
    if (const auto* type = std::get_if<std::wstring>(&ResSection)) {
        HRSRC found = FindResourceW(module, ResourceName(ResIndex), type->c_str());
        if (found == nullptr) return false;
        HGLOBAL loaded = LoadResource(module, found);
        const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
        const DWORD size = SizeofResource(module, found);
        if (data == nullptr || size == 0) return false;
        // The bytes belong to the loaded module and are not freed here. SaveFormat is false, so no
        // copy of them is kept as original bytes.
        LoadPicture_Stream({static_cast<const std::uint8_t*>(data), size}, iconCx, iconCy,
                           streamStart, streamLength, false, iconBitDepth);
        return Handle() != nullptr;
    }
    // Picture resources by kind: 0 bitmap, 1 icon, 2 cursor.
    const std::int32_t kind = std::get<std::int32_t>(ResSection);
    UINT imageType;
    short pictureType;
    switch (kind) {
        case 0:
            imageType = IMAGE_BITMAP;
            pictureType = PICTYPE_BITMAP;
            break;
        case 1:
            imageType = IMAGE_ICON;
            pictureType = PICTYPE_ICON;
            break;
        case 2:
            // OLE pictures have no cursor type, so a cursor travels as an icon.
            imageType = IMAGE_CURSOR;
            pictureType = PICTYPE_ICON;
            break;
        default:
            return false;
    }
    // Sizes of 0 without LR_DEFAULTSIZE keep the resource's own size. A DIB section keeps the
    // bitmap's own colours instead of mapping them to the display's.
    HANDLE image = LoadImageW(module, ResourceName(ResIndex), imageType, 0, 0,
                              imageType == IMAGE_BITMAP ? LR_CREATEDIBSECTION : LR_DEFAULTCOLOR);
    if (image == nullptr) return false;
    const scoped::Com<IPicture> picture(GraphicParsers::PictureFromHandle(image, pictureType));
    // With no picture object to take the handle over, it is still ours to free, by the call that
    // fits its kind.
    if (picture.get() == nullptr) {
        if (imageType == IMAGE_BITMAP)
            DeleteObject(image);
        else
            DestroyIcon(static_cast<HICON>(image));
        return false;
    }
    LoadPicture_StdPicture(picture.get());
    return Handle() != nullptr;
}

bool cAlphaDIB::LoadPicture_StdPicture(IPicture* Picture) {
    // The old picture goes first, so after a failure the object is empty, and a non-null Handle()
    // at the end can only come from this load.
    DestroyDIB();
    if (Picture == nullptr) return false;
    SHORT type = PICTYPE_NONE;
    if (FAILED(Picture->get_Type(&type))) return false;
    cBMPparser bmp;
    if (type == PICTYPE_ICON) {
        OLE_HANDLE handle = 0;
        if (FAILED(Picture->get_Handle(&handle))) return false;
        cICOparser ico;
        // OLE_HANDLE is 32 bits wide, so it is widened to pointer size before it becomes a handle.
        ico.ConvertstdPicTo32bpp(reinterpret_cast<HICON>(static_cast<UINT_PTR>(handle)), *this);
        return Handle() != nullptr;
    }
    if (type == PICTYPE_BITMAP) {
        OLE_HANDLE handle = 0;
        if (FAILED(Picture->get_Handle(&handle))) return false;
        bmp.ConvertstdPicTo32bpp(nullptr, reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)),
                                 *this, 0);
    } else if (type != PICTYPE_NONE && type != PICTYPE_UNINITIALIZED) {
        // Metafiles have no pixels to read from a handle, so the picture object itself is passed
        // for drawing.
        bmp.ConvertstdPicTo32bpp(Picture, nullptr, *this, 0);
    }
    return Handle() != nullptr;
}

// The parameter hides the Handle() method here, so success is taken from what the readers return.
bool cAlphaDIB::LoadPicture_ByHandle(void* Handle) {
    DestroyDIB();
    if (Handle == nullptr) return false;
    const DWORD kind = GetObjectType(Handle);
    if (kind == OBJ_BITMAP) {
        cBMPparser bmp;
        return bmp.ConvertstdPicTo32bpp(nullptr, Handle, *this, 0);
    }
    if (kind == OBJ_METAFILE || kind == OBJ_ENHMETAFILE) {
        // Both kinds continue as an enhanced metafile. An old-style handle is used up by the
        // conversion, even when that fails.
        HANDLE enhanced =
            kind == OBJ_ENHMETAFILE ? Handle : EnhancedFromMetafile(static_cast<HMETAFILE>(Handle));
        if (enhanced == nullptr) return false;
        const scoped::Com<IPicture> picture(
            GraphicParsers::PictureFromHandle(enhanced, PICTYPE_ENHMETAFILE));
        if (picture.get() == nullptr) return false;
        return LoadPicture_StdPicture(picture.get());
    }
    // Icons and cursors are not GDI objects, so GetObjectType does not know them. GetIconInfo
    // succeeding is the test for them.
    ICONINFO info{};
    if (GetIconInfo(static_cast<HICON>(Handle), &info)) {
        // Copies made for the caller: only the test was wanted.
        const scoped::Bitmap color(info.hbmColor), mask(info.hbmMask);
        cICOparser ico;
        return ico.ConvertstdPicTo32bpp(Handle, *this);
    }
    return false;
}

bool cAlphaDIB::LoadPicture_ClipBoard() {
    HANDLE copy = nullptr;
    short pictureType = PICTYPE_NONE;
    {
        // Open only while the copy is made: the copy is ours.
        const scoped::Clipboard clipboard(nullptr);
        if (!clipboard.open()) return false;
        // Windows makes CF_BITMAP from CF_DIB, and CF_ENHMETAFILE from CF_METAFILEPICT, so one
        // request serves either format. A bitmap is preferred when both kinds are offered.
        if (IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB)) {
            HANDLE h = GetClipboardData(CF_BITMAP);
            // The clipboard owns the handle it returns, which must not be freed or relied on after
            // closing.
            if (h != nullptr) copy = CopyImage(h, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
            pictureType = PICTYPE_BITMAP;
        } else if (IsClipboardFormatAvailable(CF_ENHMETAFILE) ||
                   IsClipboardFormatAvailable(CF_METAFILEPICT)) {
            HANDLE h = GetClipboardData(CF_ENHMETAFILE);
            if (h != nullptr) copy = CopyEnhMetaFileW(static_cast<HENHMETAFILE>(h), nullptr);
            pictureType = PICTYPE_ENHMETAFILE;
        }
    }
    // Failures up to the final call leave the current picture in place; LoadPicture_StdPicture is
    // what drops it.
    if (copy == nullptr) return false;
    const scoped::Com<IPicture> picture(GraphicParsers::PictureFromHandle(copy, pictureType));
    if (picture.get() == nullptr) {
        if (pictureType == PICTYPE_BITMAP)
            DeleteObject(copy);
        else
            DeleteEnhMetaFile(static_cast<HENHMETAFILE>(copy));
        return false;
    }
    return LoadPicture_StdPicture(picture.get());
}

std::int32_t cAlphaDIB::GetPastedFileNames(std::vector<std::wstring>& ListOfFiles) {
    // The clipboard stays open until the return, because the block is the clipboard's and its
    // names are copied while it is open. A return of 0 from the checks below leaves ListOfFiles as
    // it was.
    const scoped::Clipboard clipboard(nullptr);
    if (!clipboard.open() || !IsClipboardFormatAvailable(CF_HDROP)) return 0;
    HGLOBAL drop = GetClipboardData(CF_HDROP);
    if (drop == nullptr) return 0;
    ListOfFiles = DropNames(drop);
    return static_cast<std::int32_t>(ListOfFiles.size());
}

bool cAlphaDIB::LoadPicture_PastedFiles(std::int32_t FileIndex, std::int32_t iconCx,
                                        std::int32_t iconCy, bool SaveFormat,
                                        std::int32_t iconBitDepth, std::int32_t& FileCount) {
    std::vector<std::wstring> names;
    // FileCount is set before the index is checked, so the caller learns it even when the call is
    // refused.
    FileCount = GetPastedFileNames(names);
    if (FileIndex > FileCount || FileIndex < 0) return false;
    if (FileIndex == 0) return true;  // a way to ask for the count
    // FileIndex counts from 1: with three files, 3 loads names[2] and 4 was refused above.
    return LoadPicture_File(names[FileIndex - 1], iconCx, iconCy, SaveFormat, iconBitDepth);
}

bool cAlphaDIB::GetDroppedFileNames(DropDataObject& OLEDragDrop_DataObject) {
    IDataObject* data = OLEDragDrop_DataObject.data;
    if (data == nullptr) return false;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Compared with S_OK because S_FALSE also counts as success and would pass a FAILED test.
    if (data->QueryGetData(&format) != S_OK) return false;
    scoped::StgMedium medium;
    if (FAILED(data->GetData(&format, medium.out()))) return false;
    const STGMEDIUM& m = medium.get();
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal != nullptr) {
        // Wide names replace the list, so that names outside the narrow code
        // page survive; a list nobody filled yet is filled either way.
        if (DropIsWide(m.hGlobal) || OLEDragDrop_DataObject.Files.empty()) {
            OLEDragDrop_DataObject.Files = DropNames(m.hGlobal);
        }
    }
    // True means the drop offered files, not that the list has any, so callers check their index
    // against Files.
    return true;
}

bool cAlphaDIB::LoadPicture_DropedFiles(DropDataObject& DragDrop_DataObject, std::int32_t FileIndex,
                                        std::int32_t iconCx, std::int32_t iconCy, bool SaveFormat,
                                        std::int32_t iconBitDepth) {
    if (!GetDroppedFileNames(DragDrop_DataObject)) return false;
    // The test for less than 1 comes first, so a negative index is never converted to a huge
    // unsigned one. Unlike with pasted files, 0 is refused.
    if (FileIndex < 1 || static_cast<std::size_t>(FileIndex) > DragDrop_DataObject.Files.size()) {
        return false;
    }
    return LoadPicture_File(DragDrop_DataObject.Files[FileIndex - 1], iconCx, iconCy, SaveFormat,
                            iconBitDepth);
}
