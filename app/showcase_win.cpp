#include "app/showcase_win.h"

#include "app/control_ids.h"
#include "app/controls_win.h"
#include "app/showcase.h"
#include "util/MString.h"

#include <ocidl.h>
#include <olectl.h>
#include <shellapi.h>

#include <memory>
#include <random>
#include <type_traits>
#include <vector>

using Picture = std::shared_ptr<std::remove_pointer_t<HBITMAP>>;

// One panel: the names still to show, the next picture and the base picture
// (the two hidden picture boxes), and what the visible panel shows.
struct ShowcasePanel {
    bool advert = false;
    std::wstring folder;              // lp + "TOLV\_com\" or "TOLV\_adv\"
    std::vector<std::wstring> names;  // SG_LCOM / SG_LAD
    HWND visible = nullptr;           // P_SHOW / P_SHOW2
    Picture next, base;               // pictures of P_LOAD / P_LOAD2 and P_TEMP / P_TEMP2
    int boxWidth = 0, boxHeight = 0;  // size of both hidden boxes
    HBITMAP drawing = nullptr;        // the visible panel's kept drawing
    int drawingWidth = 0, drawingHeight = 0;
    UINT_PTR pickTimer = 0, fadeTimer = 0;
    int16_t fade = 0;
    std::wstring link;  // SG_LKAD (advert panel only)
};

struct ShowcasePanels {
    ShowcasePanel community, advert;
};

namespace showcase {
namespace {

Picture Own(HBITMAP b) {
    return Picture(b, [](HBITMAP h) {
        if (h) DeleteObject(h);
    });
}

ShowcasePanels& Panels(Form1& f) {
    if (!f.showcase) f.showcase = std::make_shared<ShowcasePanels>();
    return *f.showcase;
}

struct ComRelease {
    void operator()(IUnknown* p) const { p->Release(); }
};

// The platform's picture loader, as a bitmap of the picture's own pixel size.
HBITMAP LoadPictureFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{};
    // Showcase pictures are small banners; anything past 16 MiB is no such picture.
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > (16 << 20)) {
        CloseHandle(file);
        return nullptr;
    }
    const DWORD bytes = static_cast<DWORD>(size.QuadPart);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    DWORD got = 0;
    bool read = false;
    if (memory) {
        void* p = GlobalLock(memory);
        read = p && ReadFile(file, p, bytes, &got, nullptr) && got == bytes;
        GlobalUnlock(memory);
    }
    CloseHandle(file);
    if (!read) {
        if (memory) GlobalFree(memory);
        return nullptr;
    }
    IStream* rawStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &rawStream))) {
        GlobalFree(memory);
        return nullptr;
    }
    std::unique_ptr<IStream, ComRelease> stream(rawStream);
    IPicture* rawPicture = nullptr;
    if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(bytes), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&rawPicture))) ||
        !rawPicture)
        return nullptr;
    std::unique_ptr<IPicture, ComRelease> picture(rawPicture);
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    if (FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP ||
        FAILED(picture->get_Handle(&handle)) || !handle)
        return nullptr;
    // The picture object owns its bitmap; keep a copy of our own.
    return static_cast<HBITMAP>(CopyImage(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

SIZE BitmapSize(HBITMAP b) {
    BITMAP bm{};
    if (!b || !GetObjectW(b, sizeof(bm), &bm)) return {0, 0};
    return {bm.bmWidth, std::abs(bm.bmHeight)};
}

// A picture box's inner area: the window colour with the picture unscaled at
// its top-left corner.
void DrawBox(HDC dc, int w, int h, HBITMAP picture) {
    RECT all{0, 0, w, h};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    if (!picture) return;
    const SIZE size = BitmapSize(picture);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, picture);
    BitBlt(dc, 0, 0, std::min<LONG>(w, size.cx), std::min<LONG>(h, size.cy), mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void Resize(HWND h, std::optional<int> width, std::optional<int> height) {
    RECT rc;
    GetWindowRect(h, &rc);
    const int w = width.value_or(rc.right - rc.left), hh = height.value_or(rc.bottom - rc.top);
    SetWindowPos(h, nullptr, 0, 0, w, hh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Selection behaviour: the chosen name becomes the next picture, sets the
// sizes and (advert panel) the link, and leaves the list.
void Select(ShowcasePanel& p, size_t index) {
    if (index >= p.names.size()) return;
    const std::wstring name = p.names[index];
    if (HBITMAP loaded = LoadPictureFile(p.folder + name)) p.next = Own(loaded);

    const NameInfo info = ParseName(name);
    Resize(p.visible, info.width, std::nullopt);
    if (info.width) p.boxWidth = *info.width;
    Resize(p.visible, std::nullopt, info.height);
    if (info.height) p.boxHeight = *info.height;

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

void Pick(Form1& f, ShowcasePanel& p) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::mt19937 random(static_cast<unsigned>(now.QuadPart ^ (now.QuadPart >> 32)));
    if (!p.names.empty())
        Select(p, std::uniform_int_distribution<size_t>(0, p.names.size() - 1)(random));
    if (p.names.empty()) Refill(p);
    SetTimer(f.hwnd, p.fadeTimer, 1, nullptr);
    p.fade = 0;
}

// Fade step: the base picture, with the next one blended over it a little
// more strongly each tick; after 17 ticks the next picture is the base.
void Fade(Form1& f, ShowcasePanel& p) {
    RECT rc;
    GetClientRect(p.visible, &rc);
    const int w = rc.right, h = rc.bottom;
    HDC screen = GetDC(p.visible);
    if (!p.drawing || p.drawingWidth != w || p.drawingHeight != h) {
        HBITMAP fresh = CreateCompatibleBitmap(screen, std::max(1, w), std::max(1, h));
        if (fresh) {
            controls::SetPicture(p.visible, fresh);
            if (p.drawing) DeleteObject(p.drawing);
            p.drawing = fresh;
            p.drawingWidth = w;
            p.drawingHeight = h;
        }
    }
    HDC canvas = CreateCompatibleDC(screen);
    HDC next = CreateCompatibleDC(screen);
    HBITMAP nextBox =
        CreateCompatibleBitmap(screen, std::max(1, p.boxWidth), std::max(1, p.boxHeight));
    ReleaseDC(p.visible, screen);
    HGDIOBJ oldCanvas = SelectObject(canvas, p.drawing);
    HGDIOBJ oldNext = SelectObject(next, nextBox);

    DrawBox(canvas, w, h, p.base.get());
    p.fade = static_cast<int16_t>(p.fade + 15);
    DrawBox(next, p.boxWidth, p.boxHeight, p.next.get());
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::min<int>(p.fade, 255)), 0};
    if (w > 0 && h > 0 && p.boxWidth > 0 && p.boxHeight > 0)
        AlphaBlend(canvas, 0, 0, w, h, next, 0, 0, p.boxWidth, p.boxHeight, blend);

    SelectObject(next, oldNext);
    SelectObject(canvas, oldCanvas);
    DeleteDC(next);
    DeleteDC(canvas);
    DeleteObject(nextBox);
    InvalidateRect(p.visible, nullptr, FALSE);

    if (p.fade >= 255) {
        p.fade = 0;
        KillTimer(f.hwnd, p.fadeTimer);
        p.base = p.next;
    }
}

void Start(ShowcasePanel& p) {
    Refill(p);
    if (!p.names.empty()) Select(p, 0);
}

}  // namespace

void CreatePanels(Form1& f) {
    ShowcasePanels& s = Panels(f);
    auto make = [&](ShowcasePanel& p, bool advert, int id, RECT place, UINT_PTR pick,
                    UINT_PTR fade) {
        p.advert = advert;
        p.visible = controls::MakeImageBox(f.hwnd, id, place, nullptr, false);
        // Later siblings go beneath earlier ones; the panels lie on top.
        SetWindowPos(p.visible, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        p.boxWidth = place.right - place.left;
        p.boxHeight = place.bottom - place.top;
        p.pickTimer = pick;
        p.fadeTimer = fade;
        SetTimer(f.hwnd, pick, 3000, nullptr);
        SetTimer(f.hwnd, fade, 1, nullptr);
    };
    make(s.community, false, ids::PShow, {187, 521, 187 + 200, 521 + 20}, TCOM, TA);
    make(s.advert, true, ids::PShow2, {47, 574, 47 + 350, 574 + 20}, TADV, TA2);
}

void StartCommunity(Form1& f) {
    ShowcasePanel& p = Panels(f).community;
    p.folder = f.lp + L"TOLV\\_com\\";
    Start(p);
}

void StartAdvert(Form1& f) {
    ShowcasePanel& p = Panels(f).advert;
    p.folder = f.lp + L"TOLV\\_adv\\";
    Start(p);
}

bool OnTimer(Form1& f, UINT_PTR id) {
    if (!f.showcase) return false;
    ShowcasePanels& s = Panels(f);
    switch (id) {
        case TCOM:
            Pick(f, s.community);
            return true;
        case TADV:
            Pick(f, s.advert);
            return true;
        case TA:
            Fade(f, s.community);
            return true;
        case TA2:
            Fade(f, s.advert);
            return true;
        default:
            return false;
    }
}

void AdvertClick(Form1& f) {
    if (!f.showcase) return;
    const Action action = ClickAction(Panels(f).advert.link);
    if (action.kind == Action::Program) {
        const std::wstring folder = f.lp + L"TOLV\\" + action.target;
        const std::wstring program = folder + L"\\" + action.target + L".exe";
        ShellExecuteW(f.hwnd, nullptr, program.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    } else if (action.kind == Action::Web) {
        ShellExecuteW(f.hwnd, nullptr, action.target.c_str(), nullptr, f.programFolder.c_str(),
                      SW_SHOWNORMAL);
    }
}

void Release(Form1& f) {
    if (!f.showcase) return;
    for (UINT_PTR t : {TCOM, TADV, TA, TA2}) KillTimer(f.hwnd, t);
    for (ShowcasePanel* p : {&f.showcase->community, &f.showcase->advert}) {
        if (p->visible) controls::SetPicture(p->visible, nullptr);
        if (p->drawing) DeleteObject(p->drawing);
        p->drawing = nullptr;
        p->next.reset();
        p->base.reset();
    }
}

}  // namespace showcase
