// The player's picture: the window's one image object, the start-up preview
// of the picture stored for the selected slot, and LOAD, which takes a PNG or
// BMP of exactly the slot's size, stores it beside the program as the slot's
// PNG and previews it.
#include "app/form1_win.h"

#include "imaging/alpha_dib.h"
#include "imaging/alpha_dib_save_file.h"
#include "util/MString.h"

#include <commdlg.h>

#include <array>

namespace {

using E = catalogue::BackgroundEntry;

std::wstring StoredPicture(const Form1& f) {
    return f.programFolder + L"\\" + f.entry[E::PngName];
}

// The picture must have the slot's size exactly; texts that are no numbers
// never match.
bool HasSlotSize(const Form1& f) {
    const auto w = catalogue::ParseShort(f.entry[E::Width]);
    const auto h = catalogue::ParseShort(f.entry[E::Height]);
    return w && h && f.image->Width() == *w && f.image->Height() == *h;
}

void SizeMessage(const Form1& f) {
    ShowMessage(f.hwnd,
                L"The dimension must be " + f.entry[E::Width] + L"x" + f.entry[E::Height],
                MB_OK | MB_ICONSTOP);
}

bool LoadIntoImage(Form1& f, const std::wstring& path) {
    return f.image->LoadPicture_File(path, 256, 256, true, 32);
}

// Picture1's inner area (inside its one-pixel border).
SIZE PreviewSize(const Form1& f) {
    RECT rc{};
    GetClientRect(f.picture1, &rc);
    return {rc.right, rc.bottom};
}

void DrawPreview(Form1& f) {
    const SIZE size = PreviewSize(f);
    HDC screen = GetDC(f.picture1);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(f.picture1, screen);
    HGDIOBJ old = SelectObject(mem, f.preview);
    RECT rc{0, 0, size.cx, size.cy};
    HBRUSH background = CreateSolidBrush(RGB(24, 26, 32));
    FillRect(mem, &rc, background);
    DeleteObject(background);
    // Zero source sizes: the whole picture stretched over the whole box.
    f.image->Render(mem, 0, 0, size.cx, size.cy, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, 0,
                    false);
    SelectObject(mem, old);
    DeleteDC(mem);
    InvalidateRect(f.picture1, nullptr, FALSE);
    SetLabel(f.lsize, f.entry[E::Width] + L"x" + f.entry[E::Height]);
}

bool IsPngFile(const std::wstring& path) {
    static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::array<uint8_t, 8> head{};
    DWORD got = 0;
    const bool ok = ReadFile(h, head.data(), 8, &got, nullptr) && got == 8 && head == kSignature;
    CloseHandle(h);
    return ok;
}

// Copies the file byte for byte through a temporary file beside the target,
// so a failed copy leaves the stored picture as it was.
bool CopyInPlace(const std::wstring& from, const std::wstring& to) {
    const std::wstring temporary = save_file::CreateTemporaryBeside(to);
    if (temporary.empty()) return false;
    if (CopyFileW(from.c_str(), temporary.c_str(), FALSE) && save_file::MoveOver(temporary, to))
        return true;
    save_file::Remove(temporary);
    return false;
}

// CD: the open-file dialog. True when the player chose a file, whose path is
// then in fname.
bool CD(Form1& f) {
    std::array<wchar_t, 257> file{};
    std::array<wchar_t, 257> title{};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFilter = L"PNG or BMP file (*.png;*.bmp)\0*.png;*.bmp\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = 256;
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = 256;
    ofn.lpstrTitle = L"Open File";
    if (!GetOpenFileNameW(&ofn)) return false;
    std::wstring path(file.data());
    const size_t first = path.find_first_not_of(L' ');
    const size_t last = path.find_last_not_of(L' ');
    f.fname = first == std::wstring::npos ? L"" : path.substr(first, last - first + 1);
    return true;
}

}  // namespace

void ImageSetUp(Form1& f) {
    f.image = std::make_shared<cAlphaDIB>();
    f.image->isGDIplusEnabled(true);
}

void ImageRelease(Form1& f) {
    if (f.image) f.image->gdiToken(0);
}

void StartupPreview(Form1& f) {
    if (!f.entrySelected || !f.image) return;
    const std::wstring stored = StoredPicture(f);
    if (!MString::IsPlainFile(stored)) return;
    LoadIntoImage(f, stored);
    if (!HasSlotSize(f)) {
        SizeMessage(f);
        return;
    }
    DrawPreview(f);
}

// LOAD. A cancelled dialog changes nothing. A PNG is stored exactly as the
// player made it; every other picture the engine read is stored as PNG, so
// the build always gets a real PNG under the slot's picture name.
void Command1Click(Form1& f) {
    if (!f.entrySelected || !f.image) return;
    if (!CD(f)) return;
    LoadIntoImage(f, f.fname);
    if (!HasSlotSize(f)) {
        SizeMessage(f);
        return;
    }
    const std::wstring stored = StoredPicture(f);
    if (IsPngFile(f.fname))
        CopyInPlace(f.fname, stored);
    else
        f.image->SaveToFile_PNG(stored, true);
    DrawPreview(f);
}
