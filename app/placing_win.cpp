// The picture is placed on what the preview shows: the whole slot stretched
// over the box. Box pixels are turned into region pixels by the box's own
// size, which follows the screen's density, so a drag moves the picture
// with the pointer at every density.
#include "app/placing_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "app/control_ids.h"
#include "app/dpi_win.h"
#include "app/form1_state_win.h"
#include "app/intake_win.h"
#include "app/settings_win.h"
#include "imaging/alpha_dib.h"
#include "workflow/intake_win.h"

namespace placing {
namespace {

using E = catalogue::BackgroundEntry;
namespace record = placement_record;

constexpr wchar_t kHint[] = L"Drag to move, wheel to zoom, right-click for more";
// Filling the region at zoom 2 still takes the reduced copy as it is.
constexpr double kSharpUpTo = 2;
// One notch of the wheel zooms by a quarter.
constexpr double kZoomPerNotch = 1.25;
// How long the wheel rests before its zoom is stored.
constexpr UINT kWheelRestMs = 500;

enum MenuChoice : UINT { kFill = 1, kFit, kStretch, kCentre };

bool Same(const fit::Placement& a, const fit::Placement& b) {
    return a.mode == b.mode && a.x == b.x && a.y == b.y && a.zoom == b.zoom;
}

std::optional<record::Original> Identify(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a) ||
        (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return record::Original{
        path, std::uint64_t{a.nFileSizeHigh} << 32 | a.nFileSizeLow,
        std::uint64_t{a.ftLastWriteTime.dwHighDateTime} << 32 | a.ftLastWriteTime.dwLowDateTime};
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
    return full;
}

SIZE BoxSize(const Form1& f) {
    RECT rc{};
    GetClientRect(f.picture1, &rc);
    return {rc.right, rc.bottom};
}

placed_preview::Frame FrameOf(const Form1& f) {
    const PlacingState& p = f.placing;
    const catalogue::Region region = p.slot.UsedRegion();
    return {{static_cast<std::uint32_t>(p.slot.width.value_or(0)),
             static_cast<std::uint32_t>(p.slot.height.value_or(0))},
            {static_cast<std::uint32_t>(region.width), static_cast<std::uint32_t>(region.height)},
            BoxSize(f)};
}

fit::Size RegionOf(const PlacingState& p) {
    const catalogue::Region region = p.slot.UsedRegion();
    return {static_cast<std::uint32_t>(region.width), static_cast<std::uint32_t>(region.height)};
}

// Whether the preview offers placing now: it shows the selected slot's
// placed picture and its original is still the file it was made from.
// `look` looks at the file again (at the start of each placing).
bool Placeable(Form1& f, bool look) {
    PlacingState& p = f.placing;
    if (!p.stored || !f.entrySelected || f.entry[E::PngName] != p.slot.entry[E::PngName])
        return false;
    if (look || p.original == PlacingState::Original::Unchecked)
        p.original = Identify(p.stored->original.path) == p.stored->original
                         ? PlacingState::Original::There
                         : PlacingState::Original::Gone;
    return p.original == PlacingState::Original::There;
}

// The reduced copy for the box's present size, made from the original when
// there is none yet; false when the original cannot be read.
bool EnsureReduced(Form1& f) {
    PlacingState& p = f.placing;
    const SIZE box = BoxSize(f);
    if (!p.reduced.bits.empty() && p.reducedFor.cx == box.cx && p.reducedFor.cy == box.cy)
        return true;
    cAlphaDIB original;
    original.ExifUpright(true);
    if (!original.LoadPicture_File(p.stored->original.path, 256, 256, false, 32) ||
        original.Width() <= 0 || original.Height() <= 0 || !original.BitsPointer()) {
        p.original = PlacingState::Original::Gone;
        return false;
    }
    const auto w = static_cast<std::uint32_t>(original.Width());
    const auto h = static_cast<std::uint32_t>(original.Height());
    if (!placed_preview::Reduce({original.BitsPointer(), std::size_t{w} * h * 4, w, h}, FrameOf(f),
                                kSharpUpTo, p.reduced))
        return false;
    p.picture = {w, h};
    p.reducedFor = box;
    return true;
}

void DrawLive(Form1& f) {
    PlacingState& p = f.placing;
    if (placed_preview::Draw(p.reduced, FrameOf(f), p.shown, f.preview.get(), p.work))
        InvalidateRect(f.picture1, nullptr, FALSE);
}

// Makes the full-size picture of the shown placement from the original and
// stores it, as LOAD stores a picture. When that fails the stored picture
// and its placement stay, and the preview shows them again.
void Store(Form1& f) {
    PlacingState& p = f.placing;
    KillTimer(f.hwnd, ids::kStorePlacementTimer);
    p.storePending = false;
    if (!p.stored) return;
    EnterCom(f);
    const HCURSOR was = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const bool ok = workflow::PlacePicture(ImageSetUp(f), p.stored->original.path, p.slot,
                                           f.Place(), *f.host, p.shown) == workflow::Taken::Yes;
    SetCursor(was);
    if (ok) {
        p.stored->placement = p.shown;
        // A placement the settings did not take would offer the wrong one
        // after a restart: rather none.
        const std::wstring key = record::KeyFor(p.slot.entry[E::PngName]);
        if (!settings::Save(f.settingsSection, key, record::Format(*p.stored)))
            settings::Remove(f.settingsSection, key);
        DrawPreview(f);
        return;
    }
    // The stored picture again: at once from the reduced copy, then the
    // picture itself where it can be read.
    p.shown = p.stored->placement;
    if (!p.reduced.bits.empty()) DrawLive(f);
    ShowStoredPicture(f, p.slot);
}

void EndDrag(Form1& f) {
    PlacingState& p = f.placing;
    if (!p.dragging) return;
    p.dragging = false;
    if (GetCapture() == f.picture1) ReleaseCapture();
    if (p.storePending || !Same(p.shown, p.atPress)) Store(f);
}

POINT BoxPoint(LPARAM l) {
    return {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
}

bool OnPress(Form1& f, HWND box, POINT at) {
    PlacingState& p = f.placing;
    if (!Placeable(f, true) || !EnsureReduced(f)) return false;
    KillTimer(f.hwnd, ids::kStorePlacementTimer);
    SetFocus(box);  // the wheel then comes here
    SetCapture(box);
    p.dragging = true;
    p.pressedAt = at;
    p.atPress = p.shown;
    return true;
}

bool OnDrag(Form1& f, POINT at) {
    PlacingState& p = f.placing;
    if (!p.dragging) return false;
    // From the press each time: the picture stays under the pointer, and
    // holding at an edge does not pile up.
    const placed_preview::Frame frame = FrameOf(f);
    const fit::Placement next = fit::Moved(p.picture, RegionOf(p), p.atPress,
                                           placed_preview::ToRegionX(frame, at.x - p.pressedAt.x),
                                           placed_preview::ToRegionY(frame, at.y - p.pressedAt.y));
    if (Same(next, p.shown)) return true;
    p.shown = next;
    DrawLive(f);
    return true;
}

bool OnWheel(Form1& f, WPARAM w, LPARAM l) {
    PlacingState& p = f.placing;
    if (p.dragging || !Placeable(f, !p.storePending) || !EnsureReduced(f)) return false;
    POINT at = BoxPoint(l);  // on the screen
    ScreenToClient(f.picture1, &at);
    const placed_preview::Frame frame = FrameOf(f);
    const double notches = GET_WHEEL_DELTA_WPARAM(w) / double(WHEEL_DELTA);
    p.shown = fit::Zoomed(p.picture, RegionOf(p), p.shown, std::pow(kZoomPerNotch, notches),
                          placed_preview::ToRegionX(frame, at.x + 0.5),
                          placed_preview::ToRegionY(frame, at.y + 0.5));
    DrawLive(f);
    p.storePending = true;
    SetTimer(f.hwnd, ids::kStorePlacementTimer, kWheelRestMs, nullptr);
    return true;
}

fit::Placement Chosen(fit::Placement now, UINT choice) {
    switch (choice) {
        case kFill:
            now.mode = fit::Mode::Fill;
            now.zoom = std::clamp(now.zoom, 1.0, 8.0);
            break;
        case kFit:
            // The whole picture: fitted at zoom 1.
            now.mode = fit::Mode::Fit;
            now.zoom = 1;
            break;
        case kStretch:
            now.mode = fit::Mode::Stretch;
            break;
        case kCentre:
            now.x = now.y = 50;
            now.zoom = 1;
            break;
        default:
            break;
    }
    return now;
}

bool OnMenu(Form1& f, HWND box, LPARAM l) {
    PlacingState& p = f.placing;
    if (p.dragging || !Placeable(f, true)) return false;
    POINT at = BoxPoint(l);
    if (at.x == -1 && at.y == -1) {  // from the keyboard: the box's centre
        const SIZE size = BoxSize(f);
        at = {size.cx / 2, size.cy / 2};
        ClientToScreen(box, &at);
    }
    scoped::Menu menu(CreatePopupMenu());
    if (!menu.get()) return false;
    AppendMenuW(menu.get(), MF_STRING, kFill, L"Fill");
    AppendMenuW(menu.get(), MF_STRING, kFit, L"Fit whole picture");
    AppendMenuW(menu.get(), MF_STRING, kStretch, L"Stretch");
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kCentre, L"Centre again");
    CheckMenuRadioItem(menu.get(), kFill, kStretch, kFill + static_cast<UINT>(p.shown.mode),
                       MF_BYCOMMAND);
    const UINT choice =
        static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         at.x, at.y, 0, f.hwnd, nullptr));
    if (choice == 0) return true;
    const fit::Placement next = Chosen(p.shown, choice);
    if (Same(next, p.shown) && !p.storePending) return true;
    p.shown = next;
    Store(f);
    return true;
}

}  // namespace

void Taken(Form1& f, const std::wstring& path, bool fitted) {
    PlacingState& p = f.placing;
    KillTimer(f.hwnd, ids::kStorePlacementTimer);
    KillTimer(f.hwnd, ids::kReducePlacedTimer);
    p.storePending = false;
    p.dragging = false;
    p.reduced = {};
    p.slot = f.Selection();
    const std::wstring key = record::KeyFor(p.slot.entry[E::PngName]);
    const auto original = fitted ? Identify(FullPath(path)) : std::nullopt;
    if (!original) {
        p.stored.reset();
        settings::Remove(f.settingsSection, key);
        return;
    }
    p.stored = record::Record{{}, *original};
    p.shown = {};
    p.original = PlacingState::Original::There;
    if (!settings::Save(f.settingsSection, key, record::Format(*p.stored)))
        settings::Remove(f.settingsSection, key);
    if (!p.hintShown) {
        // Two lines in a smaller font over the status line's box (one line
        // of its own font holds not half of it), narrow enough to break
        // before "right-click" rather than within it.
        p.hintFont = dpi::Arial(11, FW_BOLD, f.density);
        f.host->Hint(kHint, f.density.Scale(RECT{193, 57, 373, 86}), p.hintFont.get());
        p.hintShown = true;
    }
    // Once the preview shows the picture, rather than at the first drag
    // (it reads the original again: a phone's photo takes a quarter second).
    SetTimer(f.hwnd, ids::kReducePlacedTimer, USER_TIMER_MINIMUM, nullptr);
}

void Restore(Form1& f) {
    PlacingState& p = f.placing;
    p.slot = f.Selection();
    const auto text = settings::Get(f.settingsSection, record::KeyFor(p.slot.entry[E::PngName]));
    p.stored = text ? record::Parse(*text) : std::nullopt;
    if (p.stored) p.shown = p.stored->placement;
    p.original = PlacingState::Original::Unchecked;
}

bool OnPreviewMessage(Form1& f, HWND box, UINT m, WPARAM w, LPARAM l, LRESULT& result) {
    result = 0;
    switch (m) {
        case WM_LBUTTONDOWN:
            return OnPress(f, box, BoxPoint(l));
        case WM_MOUSEMOVE:
            return OnDrag(f, BoxPoint(l));
        case WM_LBUTTONUP:
            if (!f.placing.dragging) return false;
            OnDrag(f, BoxPoint(l));
            EndDrag(f);
            return true;
        case WM_CAPTURECHANGED:
            // The system took the mouse: the drag ends where it got to.
            if (reinterpret_cast<HWND>(l) != box) EndDrag(f);
            return false;
        case WM_MOUSEWHEEL:
            return OnWheel(f, w, l);
        case WM_CONTEXTMENU:
            return OnMenu(f, box, l);
        case WM_SETCURSOR: {
            const PlacingState& p = f.placing;
            // The file itself is looked at when placing starts.
            if (!p.stored || p.original == PlacingState::Original::Gone ||
                f.entry[E::PngName] != p.slot.entry[E::PngName] || LOWORD(l) != HTCLIENT)
                return false;
            SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            result = TRUE;
            return true;
        }
        default:
            return false;
    }
}

void OnStoreTimer(Form1& f) {
    KillTimer(f.hwnd, ids::kStorePlacementTimer);
    if (f.placing.storePending && !f.placing.dragging) Store(f);
}

void OnReduceTimer(Form1& f) {
    KillTimer(f.hwnd, ids::kReducePlacedTimer);
    if (Placeable(f, false)) EnsureReduced(f);
}

void Flush(Form1& f) {
    if (f.placing.storePending && !f.placing.dragging) Store(f);
}

}  // namespace placing
