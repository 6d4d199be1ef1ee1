#include "app/showcase_win.h"

#include <shellapi.h>

#include <cstring>
#include <random>

#include "app/canvas_win.h"
#include "app/control_ids.h"
#include "app/controls_win.h"
#include "app/showcase.h"
#include "imaging/alpha_dib.h"
#include "util/MString.h"

namespace showcase {
namespace {

// A picture of its own pixel size, read by the image engine (which hands
// JPEG to the platform's picture decoder); null when it cannot be read.
std::shared_ptr<scoped::Bitmap> LoadPictureFile(const std::wstring& path) {
    cAlphaDIB image;
    if (!image.LoadPicture_File(path) || !image.BitsPointer() || image.Width() <= 0) return nullptr;
    // The panels blit without blending: a plain copy of the engine's pixels,
    // which are premultiplied (the same thing for the opaque JPG pictures)
    // and bottom-up like the section made here.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = image.Width();
    bi.bmiHeader.biHeight = image.Height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    auto copy = std::make_shared<scoped::Bitmap>(
        CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!copy->get() || !bits) return nullptr;
    std::memcpy(bits, image.BitsPointer(),
                static_cast<size_t>(image.scanWidth()) * static_cast<size_t>(image.Height()));
    return copy;
}

SIZE BitmapSize(HBITMAP b) {
    BITMAP bm{};
    if (!b || !GetObjectW(b, sizeof(bm), &bm)) return {0, 0};
    return {bm.bmWidth, std::abs(bm.bmHeight)};
}

// A picture box's inner area (w x h pixels): the window colour with the
// picture at its top-left corner, unscaled at 96 dpi and grown with the
// density above it (a photograph has no sharper form to draw).
void DrawBox(HDC dc, int w, int h, const std::shared_ptr<scoped::Bitmap>& picture,
             dpi::Density density) {
    RECT all{0, 0, w, h};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    if (!picture) return;
    const SIZE size = BitmapSize(picture->get());
    if (density.dpi == dpi::kDesign) {
        look::DrawBitmap(dc, picture->get(), 0, 0, std::min<LONG>(w, size.cx),
                         std::min<LONG>(h, size.cy), 0, 0);
        return;
    }
    scoped::MemoryDc mem(CreateCompatibleDC(dc));
    scoped::Selection source(mem.get(), picture->get());
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, density.Scale(size.cx), density.Scale(size.cy), mem.get(), 0, 0, size.cx,
               size.cy, SRCCOPY);
}

// The visible panel at its place and size, at the window's density.
void Place(const ShowcasePanels& s, const ShowcasePanel& p) {
    const dpi::Density d = s.density;
    SetWindowPos(p.visible, nullptr, d.Scale(p.corner.x), d.Scale(p.corner.y), d.Scale(p.width),
                 d.Scale(p.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Selection behaviour: the chosen name becomes the next picture, sets the
// sizes and (advert panel) the link, and leaves the list. The panel shows
// itself with its first picture.
void Select(const ShowcasePanels& s, ShowcasePanel& p, size_t index) {
    if (index >= p.names.size()) return;
    const std::wstring name = p.names[index];
    const bool first = !p.next;
    if (auto loaded = LoadPictureFile(p.folder + name)) p.next = std::move(loaded);

    const NameInfo info = ParseName(name);
    if (info.width) p.width = p.boxWidth = *info.width;
    if (info.height) p.height = p.boxHeight = *info.height;
    Place(s, p);
    if (first && p.next) ShowWindow(p.visible, SW_SHOWNA);

    if (p.advert) {
        p.link = info.link;
        controls::SetHandCursor(p.visible, !p.link.empty());
    }
    p.names.erase(p.names.begin() + static_cast<std::ptrdiff_t>(index));
}

void Refill(ShowcasePanel& p) {
    for (std::wstring& name :
         MString::FindFiles(p.folder + L"*.jpg", MString::kFindHidden | MString::kFindSystem))
        p.names.push_back(std::move(name));
}

void Pick(const ShowcasePanels& s, ShowcasePanel& p) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::mt19937 random(static_cast<unsigned>(now.QuadPart ^ (now.QuadPart >> 32)));
    if (!p.names.empty())
        Select(s, p, std::uniform_int_distribution<size_t>(0, p.names.size() - 1)(random));
    if (p.names.empty()) Refill(p);
    SetTimer(s.window, p.fadeTimer, 1, nullptr);
    p.fade = 0;
}

// Fade step: the base picture, with the next one blended over it a little
// more strongly each tick; after 17 ticks the next picture is the base.
void Fade(const ShowcasePanels& s, ShowcasePanel& p) {
    RECT rc;
    GetClientRect(p.visible, &rc);
    const int w = rc.right, h = rc.bottom;
    {
        scoped::WindowDc screen(p.visible);
        if (!p.drawing.get() || p.drawingWidth != w || p.drawingHeight != h) {
            scoped::Bitmap fresh(
                CreateCompatibleBitmap(screen.get(), std::max(1, w), std::max(1, h)));
            if (fresh.get()) {
                controls::SetPicture(p.visible, fresh.get());
                p.drawing = std::move(fresh);
                p.drawingWidth = w;
                p.drawingHeight = h;
            }
        }
        // The hidden box of the next picture, at the density.
        const int boxWidth = s.density.Scale(p.boxWidth), boxHeight = s.density.Scale(p.boxHeight);
        scoped::MemoryDc canvas(CreateCompatibleDC(screen.get()));
        scoped::MemoryDc next(CreateCompatibleDC(screen.get()));
        scoped::Bitmap nextBox(
            CreateCompatibleBitmap(screen.get(), std::max(1, boxWidth), std::max(1, boxHeight)));
        scoped::Selection onCanvas(canvas.get(), p.drawing.get());
        scoped::Selection onNext(next.get(), nextBox.get());

        DrawBox(canvas.get(), w, h, p.base, s.density);
        p.fade = static_cast<int16_t>(p.fade + 15);
        DrawBox(next.get(), boxWidth, boxHeight, p.next, s.density);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::min<int>(p.fade, 255)), 0};
        if (w > 0 && h > 0 && boxWidth > 0 && boxHeight > 0)
            AlphaBlend(canvas.get(), 0, 0, w, h, next.get(), 0, 0, boxWidth, boxHeight, blend);
    }
    InvalidateRect(p.visible, nullptr, FALSE);

    if (p.fade >= 255) {
        p.fade = 0;
        KillTimer(s.window, p.fadeTimer);
        p.base = p.next;
    }
}

void Start(const ShowcasePanels& s, ShowcasePanel& p, std::wstring folder) {
    p.folder = std::move(folder);
    Refill(p);
    if (!p.names.empty()) Select(s, p, 0);
}

}  // namespace

void CreatePanels(ShowcasePanels& s, HWND window, dpi::Density density) {
    s.window = window;
    s.density = density;
    auto make = [&](ShowcasePanel& p, bool advert, int id, RECT place, UINT_PTR pick,
                    UINT_PTR fade) {
        p.advert = advert;
        p.visible = controls::MakeImageBox(window, id, density.Scale(place), nullptr, false);
        // Nothing to show yet; later siblings go beneath earlier ones, and
        // the panels lie on top.
        SetWindowPos(p.visible, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        p.corner = {place.left, place.top};
        p.width = p.boxWidth = place.right - place.left;
        p.height = p.boxHeight = place.bottom - place.top;
        p.pickTimer = pick;
        p.fadeTimer = fade;
        // The fade starts with the first pictures (Start).
        SetTimer(window, pick, 3000, nullptr);
    };
    make(s.community, false, ids::PShow, {187, 521, 187 + 200, 521 + 20}, TCOM, TA);
    make(s.advert, true, ids::PShow2, {47, 574, 47 + 350, 574 + 20}, TADV, TA2);
}

void SetDensity(ShowcasePanels& s, dpi::Density density) {
    if (!s.window) return;
    s.density = density;
    for (ShowcasePanel* p : {&s.community, &s.advert}) {
        Place(s, *p);
        // Drawn anew at the new size, as the running fade would draw it.
        p->fade = static_cast<int16_t>(std::max(0, p->fade - 15));
        Fade(s, *p);
    }
}

void Start(ShowcasePanels& s, const std::wstring& gameRoot) {
    if (!s.window) return;
    Start(s, s.community, gameRoot + L"TOLV\\_com\\");
    Start(s, s.advert, gameRoot + L"TOLV\\_adv\\");
    // The first pictures fade in as a pick's do.
    for (ShowcasePanel* p : {&s.community, &s.advert}) {
        p->fade = 0;
        SetTimer(s.window, p->fadeTimer, 1, nullptr);
    }
}

bool OnTimer(ShowcasePanels& s, UINT_PTR id) {
    if (!s.window) return false;
    switch (id) {
        case TCOM:
            Pick(s, s.community);
            return true;
        case TADV:
            Pick(s, s.advert);
            return true;
        case TA:
            Fade(s, s.community);
            return true;
        case TA2:
            Fade(s, s.advert);
            return true;
        default:
            return false;
    }
}

void AdvertClick(const ShowcasePanels& s, const std::wstring& gameRoot,
                 const std::wstring& programFolder) {
    if (!s.window) return;
    const Action action = ClickAction(s.advert.link);
    if (action.kind == Action::Program) {
        const std::wstring folder = gameRoot + L"TOLV\\" + action.target;
        const std::wstring program = folder + L"\\" + action.target + L".exe";
        ShellExecuteW(s.window, nullptr, program.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    } else if (action.kind == Action::Web) {
        ShellExecuteW(s.window, nullptr, action.target.c_str(), nullptr, programFolder.c_str(),
                      SW_SHOWNORMAL);
    }
}

void Release(ShowcasePanels& s) {
    if (!s.window) return;
    for (UINT_PTR t : {TCOM, TADV, TA, TA2}) KillTimer(s.window, t);
    for (ShowcasePanel* p : {&s.community, &s.advert}) {
        if (p->visible) controls::SetPicture(p->visible, nullptr);
        p->drawing = scoped::Bitmap();
        p->next.reset();
        p->base.reset();
    }
}

}  // namespace showcase
