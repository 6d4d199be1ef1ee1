// The checks and the storing are the intake workflow's; drawing the preview
// is the window's.
#include "app/intake_win.h"

#include <commdlg.h>

#include <array>

#include "app/controls_win.h"
#include "app/placing_win.h"
#include "imaging/alpha_dib.h"
#include "imaging/picture_header.h"
#include "util/MString.h"
#include "util/scoped_win.h"
#include "workflow/intake_win.h"

namespace {

using E = catalogue::BackgroundEntry;

bool LoadIntoImage(Form1& f, const std::wstring& path) {
    return ImageSetUp(f).LoadPicture_File(path, 256, 256, true, 32);
}

// Whether the file's picture, upright, has another size than the slot's, as
// its header tells (what the intake fitted). A header that tells no size
// gives a picture that is not placed again.
bool OfAnotherSize(const std::wstring& path, const catalogue::Selection& slot) {
    const auto facts = picture_header::ReadPath(path);
    return facts && facts->HasSize() && slot.width && slot.height &&
           (facts->UprightWidth() != static_cast<std::uint32_t>(*slot.width) ||
            facts->UprightHeight() != static_cast<std::uint32_t>(*slot.height));
}

// CD: the open-file dialog. True when the player chose a file, whose path is
// then in fname.
bool CD(Form1& f) {
    std::array<wchar_t, 257> file{};
    std::array<wchar_t, 257> title{};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    // Every format the engine reads first, with what the system's imaging
    // codecs may read (HEIF, AVIF); the old filter and all files after it.
    ofn.lpstrFilter =
        L"Pictures (*.png;*.bmp;*.jpg;*.jpeg;*.gif;*.tga;*.webp;*.heic;*.heif;*.avif)\0"
        L"*.png;*.bmp;*.jpg;*.jpeg;*.gif;*.tga;*.webp;*.heic;*.heif;*.avif\0"
        L"PNG or BMP file (*.png;*.bmp)\0*.png;*.bmp\0"
        L"All files (*.*)\0*.*\0";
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

cAlphaDIB& ImageSetUp(Form1& f) {
    if (!f.image) {
        f.image = std::make_unique<cAlphaDIB>();
        f.image->isGDIplusEnabled(true);
        // The window is there to show what the engine has to say about a file.
        f.image->ShowLoadErrorMessages(true);
    }
    return *f.image;
}

void DrawPreview(Form1& f) {
    // Picture1's inner area (inside its one-pixel border).
    RECT rc{};
    GetClientRect(f.picture1, &rc);
    {
        scoped::MemoryDc mem(CreateCompatibleDC(nullptr));
        scoped::Selection preview(mem.get(), f.preview.get());
        scoped::Brush background(CreateSolidBrush(placed_preview::kGround));
        FillRect(mem.get(), &rc, background.get());
        // Zero source sizes: the whole picture stretched over the whole box.
        f.image->Render(mem.get(), 0, 0, rc.right, rc.bottom, 0, 0, 0, 0, 100, true, true, nullptr,
                        -1, 0, 0, false);
    }
    InvalidateRect(f.picture1, nullptr, FALSE);
    controls::SetLabel(f.lsize, f.entry[E::Width] + L"x" + f.entry[E::Height]);
}

void ShowStoredPicture(Form1& f, const catalogue::Selection& slot) {
    const std::wstring stored = workflow::StoredPicture(slot, f.Place());
    cAlphaDIB& image = ImageSetUp(f);
    if (MString::IsPlainFile(stored) && LoadIntoImage(f, stored) && slot.width && slot.height &&
        image.Width() == *slot.width && image.Height() == *slot.height)
        DrawPreview(f);
}

void ImageRelease(Form1& f) {
    if (f.image) f.image->gdiToken(0);
}

void StartupPreview(Form1& f) {
    if (!f.entrySelected) return;
    const catalogue::Selection slot = f.Selection();
    const std::wstring stored = workflow::StoredPicture(slot, f.Place());
    if (!MString::IsPlainFile(stored)) return;
    LoadIntoImage(f, stored);
    if (!workflow::CheckSize(*f.image, slot, *f.host)) return;
    DrawPreview(f);
    placing::Restore(f);
}

void LoadPicture(Form1& f, const std::wstring& path) {
    if (!f.entrySelected) return;
    EnterCom(f);
    // A picture that is refused or cannot be stored leaves the preview and
    // LSize as they were, so they never show what MAKE would not build. One
    // of another size is offered to fit; the preview then shows the fitted one.
    placing::Flush(f);
    const catalogue::Selection slot = f.Selection();
    if (workflow::TakePicture(ImageSetUp(f), path, slot, f.Place(), *f.host,
                              workflow::OtherSize::Ask) != workflow::Taken::Yes)
        return;
    DrawPreview(f);
    placing::Taken(f, path, OfAnotherSize(path, slot));
}

// LOAD. A cancelled dialog changes nothing.
void Command1Click(Form1& f) {
    if (!f.entrySelected) return;
    if (CD(f)) LoadPicture(f, f.fname);
}
