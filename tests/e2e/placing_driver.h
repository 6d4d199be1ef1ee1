// What the placing tests do to the preview box of the main window, and the
// pictures they compare with: the mouse messages a player's drag, wheel and
// right-click send, the popup menu read and chosen from, and the slot
// picture the fit makes of a picture file with a placement.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "e2e_test.h"
#include "fit_pictures.h"
#include "imaging/alpha_dib.h"
#include "imaging/pixels/fit.h"

namespace placing_driver {

using namespace std::chrono_literals;

// The screen's own pointer out of the way, in a corner no window of the
// program covers, while a test lives: where it rests over a menu just
// opened, it picks the item under it. Put back after, for the tests that
// follow.
class PointerAside {
   public:
    PointerAside() {
        GetCursorPos(&was_);
        SetCursorPos(0, 0);
    }
    ~PointerAside() { SetCursorPos(was_.x, was_.y); }
    PointerAside(const PointerAside&) = delete;
    PointerAside& operator=(const PointerAside&) = delete;

   private:
    POINT was_{};
};

// The tests' photo: 4 : 3, smaller than the region, so that fill enlarges it
// and leaves it room to move up and down only.
inline constexpr fit::Size kPhoto{800, 600};

inline bool WritePng(const std::wstring& path, int w, int h) {
    cAlphaDIB dib;
    return fitpics::Draw(dib, w, h) && dib.SaveToFile_PNG(path);
}

// The picture file as the intake reads it, placed in the demo's slot.
inline std::vector<std::uint8_t> ExpectedSlot(const std::wstring& path, const fit::Placement& p) {
    cAlphaDIB dib;
    dib.ExifUpright(true);
    if (!dib.LoadPicture_File(path, 256, 256, false, 32)) return {};
    std::vector<std::uint8_t> slot(std::size_t{fitpics::kSlotWidth} * fitpics::kSlotHeight * 4);
    const auto w = static_cast<std::uint32_t>(dib.Width()),
               h = static_cast<std::uint32_t>(dib.Height());
    if (fit::FitToSlot({dib.BitsPointer(), std::size_t{w} * h * 4, w, h}, fitpics::kRegion,
                       {slot.data(), slot.size(), fitpics::kSlotWidth, fitpics::kSlotHeight},
                       p) != fit::Error::None)
        return {};
    return slot;
}

// A file's size and last-write time, read without opening it: a test that
// held the stored picture open while Pennaway replaced it would make the
// replacing fail.
struct Stamp {
    std::uint64_t bytes = 0, written = 0;
    bool operator==(const Stamp&) const = default;
};
inline Stamp StampOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return {};
    return {
        std::uint64_t{a.nFileSizeHigh} << 32 | a.nFileSizeLow,
        std::uint64_t{a.ftLastWriteTime.dwHighDateTime} << 32 | a.ftLastWriteTime.dwLowDateTime};
}
// Waits for the file to be replaced (its stamp to change from `before`).
inline bool WaitReplaced(const std::wstring& path, const Stamp& before,
                         driver::Millis timeout = 15s) {
    return driver::WaitUntil(timeout, [&] { return StampOf(path) != before; });
}

// The preview box shows the whole slot stretched over its inner area: a
// length in box pixels is one in slot (and region) pixels so scaled.
struct PreviewBox {
    SIZE inner{};
    double ToRegionX(double boxX) const { return boxX * fitpics::kSlotWidth / inner.cx; }
    double ToRegionY(double boxY) const { return boxY * fitpics::kSlotHeight / inner.cy; }
};
inline PreviewBox PreviewOf(HWND box) {
    RECT rc{};
    GetClientRect(box, &rc);
    return {{rc.right, rc.bottom}};
}

// What a window shows on the screen inside its frame.
struct Shot {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};
inline Shot TakeBox(HWND box) {
    RECT rc{};
    GetClientRect(box, &rc);
    MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return {rc.right - rc.left, rc.bottom - rc.top, driver::CaptureScreen(rc)};
}

// What the box shows once it has been painted: two looks alike, and not of
// one colour.
inline Shot Settled(HWND box) {
    Shot last = TakeBox(box), now;
    driver::WaitUntil(5s, [&] {
        now = TakeBox(box);
        const bool same = now.pixels == last.pixels;
        last = now;
        return same && std::count(now.pixels.begin(), now.pixels.end(), now.pixels.front()) <
                           static_cast<std::ptrdiff_t>(now.pixels.size());
    });
    return now;
}

// What the preview shows once the program has done what it was doing and
// painted: a message it answers only then, its window painted at once,
// and the screen looked at until it holds still.
inline Shot Drawn(HWND form) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &answer);
    RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return Settled(GetDlgItem(form, ids::Picture1));
}

inline LPARAM At(POINT p) {
    return MAKELPARAM(p.x, p.y);
}
inline void Press(HWND box, POINT at) {
    PostMessageW(box, WM_MOUSEMOVE, 0, At(at));
    PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, At(at));
}
// Moves with the button down, in `steps` even steps, the last at `to`.
inline void DragTo(HWND box, POINT from, POINT to, int steps) {
    for (int i = 1; i <= steps; ++i)
        PostMessageW(
            box, WM_MOUSEMOVE, MK_LBUTTON,
            At({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}));
}
inline void Release(HWND box, POINT at) {
    PostMessageW(box, WM_LBUTTONUP, 0, At(at));
}
inline void Drag(HWND box, POINT from, POINT to) {
    Press(box, from);
    DragTo(box, from, to, 4);
    Release(box, to);
}
// Wheel notches over a box point, as the system sends them: screen
// coordinates, to the window under the pointer.
inline void Wheel(HWND box, POINT at, int notches) {
    POINT screen = at;
    ClientToScreen(box, &screen);
    PostMessageW(box, WM_MOUSEMOVE, 0, At(at));
    const int step = notches > 0 ? 1 : -1;
    for (int i = 0; i != notches; i += step)
        PostMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(step * WHEEL_DELTA)),
                     MAKELPARAM(screen.x, screen.y));
}

// The popup menu a right-click opened: its window, how many item rows it
// shows and which one is checked (-1: none). Under Wine another process
// cannot read a menu's items, so they are read off the screen: dark ink in
// rows, a row's bullet left of where the rows' text begins.
struct PopupMenu {
    HWND window = nullptr;
    int rows = 0;
    int checked = -1;
};

inline void ReadMenuRows(const Shot& shot, PopupMenu& m) {
    m.rows = 0;
    m.checked = -1;
    auto dark = [&](int x, int y) {
        const COLORREF p = shot.pixels[static_cast<std::size_t>(y) * shot.width + x];
        return GetRValue(p) < 90 && GetGValue(p) < 90 && GetBValue(p) < 90;
    };
    std::vector<int> leftmost;  // per row of text, its leftmost ink
    int inRow = -1;
    for (int y = 2; y < shot.height - 2; ++y) {
        int left = -1;
        for (int x = 2; x < shot.width - 2 && left < 0; ++x)
            if (dark(x, y)) left = x;
        if (left < 0) {
            inRow = -1;
            continue;
        }
        if (inRow < 0) {
            inRow = static_cast<int>(leftmost.size());
            leftmost.push_back(left);
        }
        leftmost[inRow] = std::min(leftmost[inRow], left);
    }
    m.rows = static_cast<int>(leftmost.size());
    if (leftmost.empty()) return;
    std::vector<int> sorted = leftmost;
    std::sort(sorted.begin(), sorted.end());
    const int text = sorted[sorted.size() / 2];
    for (int i = 0; i < m.rows; ++i)
        if (leftmost[i] < text - 4) m.checked = i;
}

inline HWND FindPopupMenu(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } s{pid, nullptr};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            wchar_t name[16] = {};
            GetClassNameW(h, name, 16);
            if (owner == s->pid && IsWindowVisible(h) && lstrcmpW(name, L"#32768") == 0) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Right-clicks the box and reads the menu that opens; nothing when none
// opens in time.
inline std::optional<PopupMenu> OpenMenu(DWORD pid, HWND box, POINT at,
                                         driver::Millis timeout = 5s) {
    POINT screen = at;
    ClientToScreen(box, &screen);
    PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, At(at));
    PostMessageW(box, WM_RBUTTONUP, 0, At(at));
    PopupMenu m;
    if (!driver::WaitUntil(timeout, [&] { return (m.window = FindPopupMenu(pid)) != nullptr; }))
        return std::nullopt;
    // Read once it has been drawn: its rows all there, and the same twice.
    PopupMenu before;
    driver::WaitUntil(3s, [&] {
        before = m;
        ReadMenuRows(TakeBox(m.window), m);
        return m.rows > 0 && m.rows == before.rows && m.checked == before.checked;
    });
    return m;
}

// Saves what a window shows as a PNG, for a person to look at.
inline bool SaveShot(const Shot& shot, const std::wstring& path) {
    cAlphaDIB image;
    if (!image.InitializeDIB(shot.width, shot.height)) return false;
    for (int y = 0; y < shot.height; ++y) {
        std::uint8_t* row =
            image.BitsPointer() + static_cast<std::size_t>(shot.height - 1 - y) * image.scanWidth();
        for (int x = 0; x < shot.width; ++x) {
            const std::uint32_t p =
                shot.pixels[static_cast<std::size_t>(y) * shot.width + x] | 0xFF000000u;
            std::memcpy(row + 4 * x, &p, 4);
        }
    }
    return image.SaveToFile_PNG(path, false);
}

// Chooses the n-th item that is no separator by the keyboard, as a player
// may: down to it, then Enter.
inline void Choose(const PopupMenu& m, int item) {
    for (int i = 0; i <= item; ++i) PostMessageW(m.window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(m.window, WM_KEYDOWN, VK_RETURN, 0);
}

}  // namespace placing_driver
