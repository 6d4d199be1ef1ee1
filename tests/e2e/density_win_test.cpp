// The window at the screen's density. At 144 and 192 dpi every place and size
// of the main window, its controls, the showcase panels and the secondary
// windows is the one at 96 dpi scaled, text is drawn at its size (not drawn
// small and stretched), and a window told that its density changed lays
// itself out again. The screenshots are left beside each test's install for
// a person to look at.
//
// These tests set the density a program starts at (the user's "LogPixels"),
// which every program of the prefix reads at its start: they run in a Wine
// session of their own (density-session), never beside the other tests.
#include "e2e_test.h"

#include "app/control_ids.h"
#include "imaging/alpha_dib.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <thread>

using namespace driver;

namespace {

int Scale(int n, UINT dpi) {
    return MulDiv(n, static_cast<int>(dpi), 96);
}
RECT Scale(const RECT& r, UINT dpi) {
    return {Scale(r.left, dpi), Scale(r.top, dpi), Scale(r.right, dpi), Scale(r.bottom, dpi)};
}

// Left, top, right and bottom, as the test output shows them.
std::array<LONG, 4> Edges(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The main window's elements at 96 dpi (left, top, right, bottom), the
// showcase panels with the sizes their pictures' names give.
struct Element {
    int id;
    RECT place;
};
constexpr Element kMainWindow[] = {
    {ids::Label2_1, {31, 39, 160, 56}},       {ids::SS, {181, 62, 385, 79}},
    {ids::Check1, {17, 91, 128, 108}},        {ids::Command6, {137, 90, 154, 107}},
    {ids::FbuBase + 7, {180, 87, 255, 109}},  {ids::LSize, {257, 92, 385, 109}},
    {ids::Picture1, {17, 112, 386, 297}},     {ids::FbuBase + 1, {9, 305, 84, 327}},
    {ids::FbuBase + 2, {87, 305, 162, 327}},  {ids::FbuBase + 3, {165, 305, 240, 327}},
    {ids::FbuBase + 4, {243, 305, 318, 327}}, {ids::FbuBase + 5, {321, 305, 396, 327}},
    {ids::Label2_0, {17, 336, 386, 353}},     {ids::Picture2, {18, 356, 387, 541}},
    {ids::PShow, {187, 521, 387, 541}},       {ids::PShow2, {47, 574, 397, 594}},
    {ids::FbuBase + 6, {337, 6, 356, 24}},    {ids::FbuBase + 200, {359, 6, 378, 24}},
    {ids::FbuBase + 0, {381, 6, 400, 24}},
};
// The link row: left edge and least width, at y 552, 17 high.
constexpr POINT kLinks[] = {{10, 37}, {52, 38}, {96, 38}, {139, 46}, {187, 54}};
constexpr Element kAboutBox[] = {
    {ids::AbImage3, {7, 3, 170, 93}},      {ids::AbImage1, {174, 2, 253, 88}},
    {ids::AbImage2, {267, 6, 355, 89}},    {ids::AbLabel4, {64, 263, 153, 280}},
    {ids::AbLabel5, {192, 263, 362, 280}},
};
constexpr Element kExplanation[] = {
    {ids::Form2Title1, {8, 8, 308, 30}},
    {ids::Form2Picture1, {8, 32, 313, 241}},
    {ids::Form2Title2, {8, 248, 308, 270}},
    {ids::Form2Picture2, {8, 272, 313, 481}},
};

void ExpectPlaces(HWND window, std::span<const Element> elements, UINT dpi) {
    for (const Element& e : elements) {
        const auto place = PlaceOf(window, e.id);
        ASSERT_TRUE(place) << e.id;
        EXPECT_EQ(Edges(*place), Edges(Scale(e.place, dpi))) << "control " << e.id << " at " << dpi;
    }
}

void ExpectMainWindowLaidOut(HWND form, UINT dpi) {
    RECT rc{};
    GetWindowRect(form, &rc);
    EXPECT_EQ(rc.right - rc.left, Scale(406, dpi)) << dpi;
    EXPECT_EQ(rc.bottom - rc.top, Scale(600, dpi)) << dpi;
    ExpectPlaces(form, kMainWindow, dpi);
    const RECT combo = PlaceOf(form, ids::Combo1).value_or(RECT{});
    EXPECT_EQ(combo.left, Scale(18, dpi));
    EXPECT_EQ(combo.top, Scale(58, dpi));
    EXPECT_EQ(combo.right, Scale(178, dpi));
    for (int i = 0; i < 5; ++i) {
        const RECT r = PlaceOf(form, ids::FlbBase + i).value_or(RECT{});
        EXPECT_EQ(r.left, Scale(kLinks[i].x, dpi)) << i;
        EXPECT_EQ(r.top, Scale(552, dpi)) << i;
        EXPECT_EQ(r.bottom, Scale(569, dpi)) << i;
        EXPECT_GE(r.right, Scale(kLinks[i].x + kLinks[i].y, dpi)) << i;
        if (i + 1 < 5) {
            EXPECT_LE(r.right, Scale(kLinks[i + 1].x, dpi)) << i;
        }
    }
}

// What a window shows on the screen, rows top first.
struct Shot {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // 0x00RRGGBB
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Shot Take(HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top, CaptureScreen(rc)};
}

// Stored as PNG through the image engine, for a person to look at.
bool Save(const Shot& shot, const std::wstring& path) {
    cAlphaDIB image;
    if (!image.InitializeDIB(shot.width, shot.height)) return false;
    for (int y = 0; y < shot.height; ++y) {
        uint8_t* row =
            image.BitsPointer() + static_cast<size_t>(shot.height - 1 - y) * image.scanWidth();
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t p = shot.At(x, y) | 0xFF000000u;  // opaque
            std::memcpy(row + 4 * x, &p, 4);
        }
    }
    return image.SaveToFile_PNG(path, false);
}

uint8_t R(COLORREF p) {
    return static_cast<uint8_t>(p >> 16);
}
uint8_t G(COLORREF p) {
    return static_cast<uint8_t>(p >> 8);
}
uint8_t B(COLORREF p) {
    return static_cast<uint8_t>(p);
}

// The status labels' red text over the dark window, and the title's light text.
bool RedInk(COLORREF p) {
    return R(p) > 128 && R(p) > G(p) + 60 && R(p) > B(p) + 60;
}
bool LightInk(COLORREF p) {
    return R(p) > 170 && G(p) > 170 && B(p) > 170;
}

// The smallest rectangle (window pixels) holding every ink pixel of an area.
template <class Ink>
std::optional<RECT> InkBox(const Shot& shot, const RECT& area, Ink ink) {
    std::optional<RECT> box;
    for (int y = std::max<LONG>(0, area.top); y < std::min<LONG>(shot.height, area.bottom); ++y)
        for (int x = std::max<LONG>(0, area.left); x < std::min<LONG>(shot.width, area.right);
             ++x) {
            if (!ink(shot.At(x, y))) continue;
            if (!box) box = RECT{x, y, x + 1, y + 1};
            box->left = std::min<LONG>(box->left, x);
            box->top = std::min<LONG>(box->top, y);
            box->right = std::max<LONG>(box->right, x + 1);
            box->bottom = std::max<LONG>(box->bottom, y + 1);
        }
    return box;
}

// Of the 2 x 2 blocks (from even coordinates) that hold ink, the share whose
// four pixels are all alike: every one of them for a picture drawn at half
// the size and doubled, far fewer for text drawn at its size.
template <class Ink>
double UniformShare(const Shot& shot, const RECT& box, Ink ink) {
    int inked = 0, uniform = 0;
    for (int y = box.top & ~1; y + 1 < box.bottom; y += 2)
        for (int x = box.left & ~1; x + 1 < box.right; x += 2) {
            const COLORREF p[] = {shot.At(x, y), shot.At(x + 1, y), shot.At(x, y + 1),
                                  shot.At(x + 1, y + 1)};
            if (!ink(p[0]) && !ink(p[1]) && !ink(p[2]) && !ink(p[3])) continue;
            ++inked;
            uniform += p[0] == p[1] && p[0] == p[2] && p[0] == p[3];
        }
    return inked ? static_cast<double>(uniform) / inked : 1.0;
}

// Sharp edges of the ink: neighbours across whose red level jumps by more
// than half the way from the dark background to the ink. Text drawn at its
// size keeps them; letters drawn small and stretched smoothly lose them.
template <class Ink>
int SharpEdges(const Shot& shot, const RECT& box, Ink ink) {
    int edges = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x + 1 < box.right; ++x) {
            const COLORREF a = shot.At(x, y), b = shot.At(x + 1, y);
            if ((ink(a) || ink(b)) && std::abs(int{R(a)} - int{R(b)}) > 150) ++edges;
        }
    return edges;
}

// Measures of the text in the window, in its pixels: of Label2_0 (a
// system label) and of the title the window draws itself.
struct Text {
    RECT label, title;  // the ink's bounds
    int labelEdges, titleEdges;
};

Text MeasureText(const Shot& shot, UINT dpi) {
    Text t{};
    t.label = InkBox(shot, Scale(RECT{17, 336, 386, 353}, dpi), RedInk).value_or(RECT{});
    t.title = InkBox(shot, Scale(RECT{30, 2, 200, 30}, dpi), LightInk).value_or(RECT{});
    t.labelEdges = SharpEdges(shot, t.label, RedInk);
    t.titleEdges = SharpEdges(shot, t.title, LightInk);
    return t;
}

// A measure at `dpi` is the one at 96 dpi scaled, give or take a pixel or
// two and what hinting at another size moves.
void ExpectScaled(LONG got, LONG at96, UINT dpi, const char* what) {
    const double want = at96 * static_cast<double>(dpi) / 96;
    EXPECT_NEAR(got, want, 2 + want * 0.04) << what << " at " << dpi << " dpi";
}

HWND WaitTopWindow(DWORD pid, const wchar_t* cls) {
    HWND found = nullptr;
    WaitUntil(5s, [&] {
        struct Search {
            DWORD pid;
            const wchar_t* cls;
            HWND found;
        } s{pid, cls, nullptr};
        EnumWindows(
            [](HWND h, LPARAM l) -> BOOL {
                auto* s = reinterpret_cast<Search*>(l);
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                wchar_t name[64] = {};
                GetClassNameW(h, name, 64);
                if (pid == s->pid && IsWindowVisible(h) && lstrcmpW(name, s->cls) == 0) {
                    s->found = h;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&s));
        found = s.found;
        return found != nullptr;
    });
    return found;
}

void ExpectClient(HWND window, SIZE at96, UINT dpi) {
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, Scale(at96.cx, dpi)) << dpi;
    EXPECT_EQ(client.bottom, Scale(at96.cy, dpi)) << dpi;
}

void ClearFolder(const std::wstring& folder) {
    DeleteTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
}

class Density : public FreshInstallTest {
   protected:
    void SetUp() override {
        CountInPixels();
        FreshInstallTest::SetUp();
        // One picture in each showcase folder, so that every start shows the
        // same ones.
        const std::wstring com = root_ + L"\\TOLV\\_com", adv = root_ + L"\\TOLV\\_adv";
        const std::wstring keep = root_ + L"\\keep";
        CreateDirectoryW(keep.c_str(), nullptr);
        CopyFileW((com + L"\\200`20`cup.jpg").c_str(), (keep + L"\\c.jpg").c_str(), FALSE);
        CopyFileW((adv + L"\\350`20`suite`KITS.jpg").c_str(), (keep + L"\\a.jpg").c_str(), FALSE);
        ClearFolder(com);
        ClearFolder(adv);
        ASSERT_TRUE(
            CopyFileW((keep + L"\\c.jpg").c_str(), (com + L"\\200`20`cup.jpg").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((keep + L"\\a.jpg").c_str(),
                              (adv + L"\\350`20`suite`KITS.jpg").c_str(), FALSE));
        folder_ = root_.substr(0, root_.rfind(L'\\')) + L"\\";
    }
    void TearDown() override {
        if (app_ && app_->Running()) app_->Kill();
        SetScreenDensity(96);
    }
    // Starts the program at a density; its window, with both showcase
    // panels faded in.
    HWND StartAt(DWORD dpi) {
        if (app_ && app_->Running()) app_->Kill();
        EXPECT_TRUE(SetScreenDensity(dpi));
        HWND form = Start();
        if (!form) return nullptr;
        WaitUntil(5s, [&] {
            return IsWindowVisible(Control(form, ids::PShow)) &&
                   IsWindowVisible(Control(form, ids::PShow2));
        });
        std::this_thread::sleep_for(800ms);  // the first fade takes 17 ticks
        return form;
    }

    std::wstring folder_;  // the test's own folder, for the screenshots
};

TEST_F(Density, EverythingScalesWithTheScreen) {
    std::optional<Text> at96;
    for (const UINT dpi : {96u, 144u, 192u}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        HWND form = StartAt(dpi);
        ASSERT_TRUE(form);
        ExpectMainWindowLaidOut(form, dpi);
        EXPECT_TRUE(IsWindowVisible(Control(form, ids::PShow)));
        EXPECT_TRUE(IsWindowVisible(Control(form, ids::PShow2)));

        const Shot shot = Take(form);
        ASSERT_EQ(shot.width, Scale(406, dpi));
        EXPECT_TRUE(Save(shot, folder_ + L"window-" + std::to_wstring(dpi) + L"dpi.png"));
        const Text text = MeasureText(shot, dpi);
        if (!at96) {
            at96 = text;
            EXPECT_GT(text.label.right - text.label.left, 200);
            EXPECT_GT(text.title.right - text.title.left, 60);
        } else {
            // Where the text lies and how large it is, as at 96 dpi, scaled.
            // The label centres its text.
            ExpectScaled(text.label.left + text.label.right, at96->label.left + at96->label.right,
                         dpi, "label's centre (twice)");
            ExpectScaled(text.label.top, at96->label.top, dpi, "label's top");
            ExpectScaled(text.label.right - text.label.left, at96->label.right - at96->label.left,
                         dpi, "label's width");
            ExpectScaled(text.label.bottom - text.label.top, at96->label.bottom - at96->label.top,
                         dpi, "label's height");
            ExpectScaled(text.title.left, at96->title.left, dpi, "title's left");
            ExpectScaled(text.title.right - text.title.left, at96->title.right - at96->title.left,
                         dpi, "title's width");
            ExpectScaled(text.title.bottom - text.title.top, at96->title.bottom - at96->title.top,
                         dpi, "title's height");
            // As sharp: about as many sharp edges on each of its rows.
            const double rows = static_cast<double>(dpi) / 96;
            EXPECT_GT(text.labelEdges, 0.6 * rows * at96->labelEdges);
            EXPECT_GT(text.titleEdges, 0.6 * rows * at96->titleEdges);
        }
        if (dpi == 192) {
            // Drawn at its size: not the 96-dpi letters with each pixel doubled.
            EXPECT_LT(UniformShare(shot, text.label, RedInk), 0.75);
            EXPECT_LT(UniformShare(shot, text.title, LightInk), 0.75);
        }

        // The about box and the explanation window.
        ClickPictureButton(form, 6);
        HWND ab = WaitTopWindow(app_->Pid(), ids::kAboutClass);
        ASSERT_TRUE(ab);
        ExpectClient(ab, {369, 286}, dpi);
        ExpectPlaces(ab, kAboutBox, dpi);
        SendMessageW(Control(form, ids::Command6), BM_CLICK, 0, 0);
        HWND form2 = WaitTopWindow(app_->Pid(), ids::kOptionClass);
        ASSERT_TRUE(form2);
        ExpectClient(form2, {317, 487}, dpi);
        ExpectPlaces(form2, kExplanation, dpi);
        if (dpi == 192) {
            std::this_thread::sleep_for(300ms);
            EXPECT_TRUE(Save(Take(ab), folder_ + L"about-192dpi.png"));
            EXPECT_TRUE(Save(Take(form2), folder_ + L"explanation-192dpi.png"));
        }
        ClickPictureButton(form, 0);
        EXPECT_TRUE(app_->WaitExit());
    }
}

// A window moved to a monitor of another density hears of it by
// WM_DPICHANGED and lays itself out for it, wherever it started.
TEST_F(Density, LaysItselfOutAgainWhenTheDensityChanges) {
    HWND form = StartAt(96);
    ASSERT_TRUE(form);
    const Text at96 = MeasureText(Take(form), 96);
    RECT rc{};
    GetWindowRect(form, &rc);
    for (const UINT dpi : {192u, 144u, 96u}) {
        SCOPED_TRACE(testing::Message() << "changed to " << dpi << " dpi");
        const RECT suggested{0, 0, Scale(406, dpi), Scale(600, dpi)};
        ASSERT_TRUE(app_->ChangeDensity(form, dpi, suggested));
        ExpectMainWindowLaidOut(form, dpi);
        GetWindowRect(form, &rc);
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.top, 0);
        UpdateWindow(form);
        std::this_thread::sleep_for(300ms);
        const Shot shot = Take(form);
        if (dpi == 192) {
            EXPECT_TRUE(Save(shot, folder_ + L"window-changed-to-192dpi.png"));
        }
        const Text text = MeasureText(shot, dpi);
        ExpectScaled(text.label.right - text.label.left, at96.label.right - at96.label.left, dpi,
                     "label's width");
        ExpectScaled(text.title.right - text.title.left, at96.title.right - at96.title.left, dpi,
                     "title's width");
        EXPECT_GT(text.labelEdges, 0.6 * dpi / 96 * at96.labelEdges);
        EXPECT_GT(text.titleEdges, 0.6 * dpi / 96 * at96.titleEdges);
        // The buttons still answer to the mouse where they now are.
        const RECT load = PlaceOf(form, ids::FbuBase + 1).value_or(RECT{});
        const auto normal = SendMessageW(form, ids::kButtonGetImage, ids::FbuBase + 1, 0);
        SendMessageW(form, WM_MOUSEMOVE, 0, MAKELPARAM(load.left + 3, load.top + 3));
        EXPECT_NE(SendMessageW(form, ids::kButtonGetImage, ids::FbuBase + 1, 0), normal);
        SendMessageW(form, WM_MOUSEMOVE, 0, MAKELPARAM(Scale(395, dpi), Scale(200, dpi)));
        EXPECT_EQ(SendMessageW(form, ids::kButtonGetImage, ids::FbuBase + 1, 0), normal);
    }
    EXPECT_TRUE(app_->Running());
}

}  // namespace
