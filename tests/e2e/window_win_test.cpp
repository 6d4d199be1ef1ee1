// The main window as a player meets it: where everything is, hover feedback,
// dragging, the window buttons, the about box and the explanation window, the
// link row and the showcase panels. Programs the window starts are stand-ins
// that log how they were called.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"

#include "app/control_ids.h"
#include "util/scoped_win.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <thread>

using namespace driver;

namespace {

RECT PlaceIn(HWND form, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring ClassOf(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return cls;
}

// The picture buttons and links are drawn by the main window, which answers
// for them by their ids.
std::optional<RECT> DrawnPlace(HWND form, int id) {
    const auto packed = static_cast<long long>(SendMessageW(form, ids::kControlGetPlace, id, 0));
    if (!packed) return std::nullopt;
    return RECT{ids::UnpackPlace(packed, 0), ids::UnpackPlace(packed, 1),
                ids::UnpackPlace(packed, 2), ids::UnpackPlace(packed, 3)};
}

HBITMAP Shown(HWND form, int id) {
    return reinterpret_cast<HBITMAP>(SendMessageW(form, ids::kButtonGetImage, id, 0));
}

COLORREF LinkColour(HWND form, int id) {
    return static_cast<COLORREF>(SendMessageW(form, ids::kLinkGetColor, id, 0));
}

COLORREF ScreenPixel(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    scoped::WindowDc dc(nullptr);
    return GetPixel(dc.get(), p.x, p.y);
}

// A click as the mouse gives it: button down and up over the control.
void Click(HWND control) {
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

// The same over a drawn control of the main window.
void Click(HWND form, int id) {
    const auto place = DrawnPlace(form, id);
    ASSERT_TRUE(place) << id;
    const LPARAM at = MAKELPARAM(place->left + 4, place->top + 4);
    PostMessageW(form, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(form, WM_LBUTTONUP, 0, at);
}

// Real mouse input, at screen coordinates.
void MouseInput(DWORD flags, int x = 0, int y = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_MOVE) {
        in.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    SendInput(1, &in, sizeof(in));
    std::this_thread::sleep_for(60ms);
}

std::vector<HWND> TopWindows(DWORD pid, const wchar_t* cls) {
    struct Search {
        DWORD pid;
        const wchar_t* cls;
        std::vector<HWND> found;
    } s{pid, cls, {}};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid == s->pid && IsWindowVisible(h) && ClassOf(h) == s->cls) s->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The command line less the program's own (quoted or bare) first part.
std::wstring Arguments(const std::wstring& commandLine) {
    size_t end;
    if (!commandLine.empty() && commandLine[0] == L'"')
        end = commandLine.find(L'"', 1) + 1;
    else
        end = commandLine.find(L' ');
    if (end == std::wstring::npos || end > commandLine.size()) return {};
    return commandLine.substr(end);
}

std::wstring Trimmed(std::wstring s) {
    while (!s.empty() && s.front() == L' ') s.erase(s.begin());
    while (!s.empty() && s.back() == L' ') s.pop_back();
    return s;
}

std::wstring NoSlash(std::wstring s) {
    while (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

// A registry value of the test's own, put back as it was afterwards.
class ScopedCommand {
   public:
    ScopedCommand(HKEY root, std::wstring key, const std::wstring& value)
        : root_(root), key_(std::move(key)) {
        wchar_t buffer[1024] = {};
        DWORD bytes = sizeof(buffer);
        had_ = RegGetValueW(root_, key_.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes) ==
               ERROR_SUCCESS;
        old_ = buffer;
        Set(value);
    }
    ~ScopedCommand() {
        if (had_)
            Set(old_);
        else
            RegDeleteKeyValueW(root_, key_.c_str(), nullptr);
    }
    ScopedCommand(const ScopedCommand&) = delete;
    ScopedCommand& operator=(const ScopedCommand&) = delete;

   private:
    void Set(const std::wstring& v) {
        RegSetKeyValueW(root_, key_.c_str(), nullptr, REG_SZ, v.c_str(),
                        static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
    }
    HKEY root_;
    std::wstring key_;
    bool had_ = false;
    std::wstring old_;
};

void ClearFolder(const std::wstring& folder) {
    DeleteTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
}

// One of the demo install's showcase pictures, to copy under other names.
std::wstring DemoPicture(const std::wstring& root) {
    return root + L"\\TOLV\\_adv\\350`20`suite`KITS.jpg";
}

struct Place {
    int id;
    int x, y, w, h;
    const wchar_t* text;  // null: not checked
};

TEST(Window, EveryElementInItsPlace) {
    const std::wstring root = FreshInstall(TestName());
    // Empty showcase folders: the panels keep their first places, hidden.
    ClearFolder(root + L"\\TOLV\\_com");
    ClearFolder(root + L"\\TOLV\\_adv");
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);

    const Place places[] = {
        {ids::Label2_1, 31, 39, 129, 17, L"Select Background"},
        {ids::SS, 181, 62, 204, 17, L"Status"},
        {ids::Check1, 17, 91, 111, 17, L"Disable Motelle"},
        {ids::Command6, 137, 90, 17, 17, L"?"},
        {ids::FbuBase + 7, 180, 87, 75, 22, nullptr},
        {ids::LSize, 257, 92, 128, 17, L"Size"},
        {ids::Picture1, 17, 112, 369, 185, nullptr},
        {ids::FbuBase + 1, 9, 305, 75, 22, nullptr},
        {ids::FbuBase + 2, 87, 305, 75, 22, nullptr},
        {ids::FbuBase + 3, 165, 305, 75, 22, nullptr},
        {ids::FbuBase + 4, 243, 305, 75, 22, nullptr},
        {ids::FbuBase + 5, 321, 305, 75, 22, nullptr},
        {ids::Label2_0, 17, 336, 369, 17, L"Dimension: 2048x768 . Region Used: 1280x480"},
        {ids::Picture2, 18, 356, 369, 185, nullptr},
        {ids::PShow, 187, 521, 200, 20, nullptr},
        {ids::PShow2, 47, 574, 350, 20, nullptr},
        {ids::FbuBase + 6, 337, 6, 19, 18, nullptr},
        {ids::FbuBase + 200, 359, 6, 19, 18, nullptr},
        {ids::FbuBase + 0, 381, 6, 19, 18, nullptr},
    };
    for (const Place& p : places) {
        const bool drawn = p.id >= ids::FbuBase && p.id < ids::FbuBase + 201;
        HWND c = drawn ? nullptr : Control(form, p.id);
        ASSERT_TRUE(drawn || c) << p.id;
        const bool panel = p.id == ids::PShow || p.id == ids::PShow2;
        if (c) {
            EXPECT_EQ(IsWindowVisible(c) != FALSE, !panel) << p.id;
        }
        const auto place = drawn ? DrawnPlace(form, p.id) : std::optional<RECT>(PlaceIn(form, c));
        ASSERT_TRUE(place) << p.id;
        const RECT r = *place;
        EXPECT_EQ(r.left, p.x) << p.id;
        EXPECT_EQ(r.top, p.y) << p.id;
        EXPECT_EQ(r.right - r.left, p.w) << p.id;
        EXPECT_EQ(r.bottom - r.top, p.h) << p.id;
        if (p.text) {
            EXPECT_EQ(Text(c), p.text) << p.id;
        }
    }
    const RECT combo = PlaceIn(form, Control(form, ids::Combo1));
    EXPECT_EQ(combo.left, 18);
    EXPECT_EQ(combo.top, 58);
    EXPECT_EQ(combo.right - combo.left, 160);
    // No picture buttons besides those, and none of them a window: the
    // window draws them.
    EXPECT_FALSE(DrawnPlace(form, ids::FbuBase + 8));
    EXPECT_FALSE(DrawnPlace(form, ids::FbuBase + 199));
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 200}) EXPECT_FALSE(Control(form, ids::FbuBase + i)) << i;

    // The link row: at y 552, 17 high; a caption never cut off.
    struct Link {
        const wchar_t* caption;
        int x, w;
    };
    const Link links[] = {{L"> Root", 10, 37},
                          {L"> Data", 52, 38},
                          {L"> Help", 96, 38},
                          {L"> Home", 139, 46},
                          {L"> Lanternfold", 187, 54}};
    for (int i = 0; i < 5; ++i) {
        const auto place = DrawnPlace(form, ids::FlbBase + i);
        ASSERT_TRUE(place) << links[i].caption;
        const RECT r = *place;
        EXPECT_EQ(r.left, links[i].x) << i;
        EXPECT_EQ(r.top, 552) << i;
        EXPECT_EQ(r.bottom - r.top, 17) << i;
        EXPECT_GE(r.right - r.left, links[i].w) << i;
        if (i + 1 < 5) {
            EXPECT_LE(r.right, links[i + 1].x) << i;
        }
        EXPECT_EQ(LinkColour(form, ids::FlbBase + i), RGB(200, 255, 0)) << i;
    }
    // Nothing to show: the region picture's corner, under the community
    // panel's place, is the region picture's.
    POINT corner{380, 530};
    EXPECT_EQ(ChildWindowFromPointEx(form, corner, CWP_SKIPINVISIBLE),
              Control(form, ids::Picture2));

    // Empty folders: after a pick both panels are still hidden, and the
    // window shows its own dark background where they would lie, no bars in
    // the window colour.
    std::this_thread::sleep_for(3500ms);
    for (int id : {ids::PShow, ids::PShow2}) {
        EXPECT_FALSE(IsWindowVisible(Control(form, id))) << id;
        const RECT r = PlaceIn(form, Control(form, id));
        for (int x = r.left + 2; x < r.right; x += 25) {
            const COLORREF c = ScreenPixel(form, x, r.top + 10);
            const int brightness = GetRValue(c) + GetGValue(c) + GetBValue(c);
            EXPECT_LT(brightness, 3 * 128) << id << " at " << x;
        }
    }
    EXPECT_TRUE(app.Running());
}

// The main window's tool tips: the tip shows while the mouse rests on a
// button that has one, and goes when it leaves.
HWND TipsOf(HWND owner) {
    struct Search {
        HWND owner, found;
    } search{owner, nullptr};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            wchar_t cls[64] = {};
            GetClassNameW(h, cls, 64);
            if (GetWindow(h, GW_OWNER) != s->owner || wcscmp(cls, L"tooltips_class32") != 0)
                return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(Window, ToolTipsShowOverTheirButtons) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    HWND tips = nullptr;
    ASSERT_TRUE(WaitUntil(5s, [&] { return (tips = TipsOf(form)) != nullptr; }));
    const RECT make = DrawnPlace(form, ids::FbuBase + 2).value_or(RECT{});
    POINT on{make.left + 10, make.top + 10}, off{395, 200};
    ClientToScreen(form, &on);
    ClientToScreen(form, &off);
    const auto rest = [&](POINT at) {
        for (int i = 0; i < 3; ++i) {
            MouseInput(MOUSEEVENTF_MOVE, at.x + i, at.y);
            std::this_thread::sleep_for(50ms);
        }
    };
    rest(off);
    EXPECT_FALSE(IsWindowVisible(tips));
    rest(on);
    EXPECT_TRUE(WaitUntil(5s, [&] { return IsWindowVisible(tips) != FALSE; }));
    rest(off);
    EXPECT_TRUE(WaitUntil(5s, [&] { return !IsWindowVisible(tips); }));
}

TEST(Window, HoverStaysUntilTheBackgroundIsCrossed) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    // The real mouse stays off the window: only the moves below count.
    MouseInput(MOUSEEVENTF_MOVE, 2, 2);
    ASSERT_TRUE(WaitUntil(2s, [] {
        POINT p;
        return GetCursorPos(&p) && p.x < 10 && p.y < 10;
    }));
    // Whatever moves the system still had for the window before are done with.
    SendMessageW(form, WM_MOUSEMOVE, 0, MAKELPARAM(395, 200));
    std::this_thread::sleep_for(300ms);
    const int load = ids::FbuBase + 1, make = ids::FbuBase + 2, cross = ids::FbuBase + 0;
    const int home = ids::FlbBase + 3;
    const HBITMAP loadNormal = Shown(form, load), makeNormal = Shown(form, make),
                  crossNormal = Shown(form, cross);
    ASSERT_TRUE(loadNormal && makeNormal && crossNormal);
    const RECT loadPlace = DrawnPlace(form, load).value_or(RECT{});
    auto over = [&](int id, int x, int y) {
        const RECT r = DrawnPlace(form, id).value_or(RECT{});
        SendMessageW(form, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + x, r.top + y));
    };
    const COLORREF loadPixel = ScreenPixel(form, loadPlace.left + 4, loadPlace.top + 11);

    // From one button straight onto the next: both keep their hover pictures.
    over(load, 10, 10);
    over(make, 10, 10);
    over(cross, 5, 5);
    over(home, 5, 5);
    EXPECT_NE(Shown(form, load), loadNormal);
    EXPECT_NE(Shown(form, make), makeNormal);
    EXPECT_NE(Shown(form, cross), crossNormal);
    EXPECT_EQ(LinkColour(form, home), RGB(255, 190, 0));
    EXPECT_EQ(LinkColour(form, ids::FlbBase + 4), RGB(200, 255, 0));
    // The hover picture is what the screen shows, and it differs clearly.
    UpdateWindow(form);
    EXPECT_TRUE(WaitUntil(2s, [&] {
        return ScreenPixel(form, loadPlace.left + 4, loadPlace.top + 11) != loadPixel;
    }));

    // Over a label the mouse is still over the background.
    SendMessageW(form, WM_MOUSEMOVE, 0, MAKELPARAM(395, 200));
    EXPECT_EQ(Shown(form, load), loadNormal);
    EXPECT_EQ(Shown(form, make), makeNormal);
    EXPECT_EQ(Shown(form, cross), crossNormal);
    EXPECT_EQ(LinkColour(form, home), RGB(200, 255, 0));
    EXPECT_TRUE(WaitUntil(2s, [&] {
        return ScreenPixel(form, loadPlace.left + 4, loadPlace.top + 11) == loadPixel;
    }));
}

TEST(Window, DraggedByTheLeftButtonOnly) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    SetForegroundWindow(form);
    RECT before;
    GetWindowRect(form, &before);
    // A point of the background: right of the preview.
    const int x = before.left + 395, y = before.top + 200;

    MouseInput(MOUSEEVENTF_MOVE, x, y);
    MouseInput(MOUSEEVENTF_RIGHTDOWN);
    MouseInput(MOUSEEVENTF_MOVE, x + 30, y + 20);
    MouseInput(MOUSEEVENTF_RIGHTUP);
    std::this_thread::sleep_for(200ms);
    RECT after;
    GetWindowRect(form, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);

    MouseInput(MOUSEEVENTF_MOVE, x, y);
    MouseInput(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 5; ++step) MouseInput(MOUSEEVENTF_MOVE, x + 8 * step, y + 6 * step);
    MouseInput(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WaitUntil(3s,
                          [&] {
                              GetWindowRect(form, &after);
                              return after.left == before.left + 40 && after.top == before.top + 30;
                          }))
        << after.left - before.left << ", " << after.top - before.top;
    EXPECT_EQ(after.right - after.left, 406);
}

TEST(Window, MinimiseStoresNothingCloseStores) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    Click(form, ids::FbuBase + 200);
    EXPECT_TRUE(WaitUntil(3s, [&] { return IsIconic(form) != FALSE; }));
    EXPECT_TRUE(app.Running());
    EXPECT_FALSE(Setting(L"1"));
    // Clicks outside any picture button's index do nothing.
    PostMessageW(form, WM_COMMAND, MAKEWPARAM(ids::FbuBase + 8, BN_CLICKED), 0);
    ShowWindow(form, SW_RESTORE);
    Click(form, ids::FbuBase + 0);
    ASSERT_TRUE(app.WaitExit());
    EXPECT_EQ(Setting(L"1"), L"0");
    EXPECT_EQ(Setting(L"2"), L"1");
}

TEST(SecondaryWindows, AboutBoxOnceAndTheExplanationWindow) {
    const std::wstring root = FreshInstall(TestName());
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);

    Click(form, ids::FbuBase + 6);
    ASSERT_TRUE(WaitUntil(5s, [&] { return !TopWindows(app.Pid(), ids::kAboutClass).empty(); }));
    Click(form, ids::FbuBase + 6);
    std::this_thread::sleep_for(500ms);
    const auto abouts = TopWindows(app.Pid(), ids::kAboutClass);
    ASSERT_EQ(abouts.size(), 1u);
    HWND ab = abouts[0];
    EXPECT_EQ(Text(ab), L"Pennaway | ABOUT");
    EXPECT_EQ(Text(GetDlgItem(ab, ids::AbLabel4)), L"1.0");
    EXPECT_EQ(Text(GetDlgItem(ab, ids::AbLabel5)), L"August 18th 2009");
    RECT client;
    GetClientRect(ab, &client);
    EXPECT_EQ(client.right, 369);
    EXPECT_EQ(client.bottom, 286);
    EXPECT_TRUE(GetWindowLongW(ab, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongW(ab, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    const Place logos[] = {{ids::AbImage3, 7, 3, 163, 90, nullptr},
                           {ids::AbImage1, 174, 2, 79, 86, nullptr},
                           {ids::AbImage2, 267, 6, 88, 83, nullptr},
                           {ids::AbLabel4, 64, 263, 89, 17, nullptr},
                           {ids::AbLabel5, 192, 263, 170, 17, nullptr}};
    for (const Place& p : logos) {
        const RECT r = PlaceIn(ab, GetDlgItem(ab, p.id));
        EXPECT_EQ(r.left, p.x) << p.id;
        EXPECT_EQ(r.top, p.y) << p.id;
        EXPECT_EQ(r.right - r.left, p.w) << p.id;
        EXPECT_EQ(r.bottom - r.top, p.h) << p.id;
    }

    // "?" opens the explanation window without blocking the main window.
    SendMessageW(Control(form, ids::Command6), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil(5s, [&] { return !TopWindows(app.Pid(), ids::kOptionClass).empty(); }));
    SendMessageW(Control(form, ids::Command6), BM_CLICK, 0, 0);
    std::this_thread::sleep_for(300ms);
    const auto options = TopWindows(app.Pid(), ids::kOptionClass);
    ASSERT_EQ(options.size(), 1u);
    HWND form2 = options[0];
    EXPECT_EQ(Text(form2), L"OPTION");
    GetClientRect(form2, &client);
    EXPECT_EQ(client.right, 317);
    EXPECT_EQ(client.bottom, 487);
    EXPECT_EQ(Text(GetDlgItem(form2, ids::Form2Title1)), L"WITHOUT ANIMATION ");
    EXPECT_EQ(Text(GetDlgItem(form2, ids::Form2Title2)), L"WITH ANIMATION ");
    EXPECT_TRUE(IsWindowEnabled(form));
    ChooseCombo(form, 2);
    EXPECT_EQ(ComboSelection(form), 2);

    // Closing the main window closes both and stores the settings.
    Click(form, ids::FbuBase + 0);
    ASSERT_TRUE(app.WaitExit());
    EXPECT_EQ(Setting(L"1"), L"2");
}

class Links : public testing::Test {
   protected:
    void SetUp() override {
        root_ = FreshInstall(TestName());
        prog_ = ProgramFolder(root_);
        web_ = root_ + L"\\web";
        CreateDirectoryW(web_.c_str(), nullptr);
        // The shell looks for a bare program name in the working folder first.
        Place(root_ + L"\\explorer.exe");
        Place(root_ + L"\\data\\explorer.exe");
        Place(prog_ + L"\\notepad.exe");
        Place(web_ + L"\\browser.exe");
        Place(web_ + L"\\reader.exe");
        const std::wstring classes = L"Software\\Classes\\";
        http_ = std::make_unique<ScopedCommand>(HKEY_LOCAL_MACHINE,
                                                classes + L"http\\shell\\open\\command",
                                                L"\"" + web_ + L"\\browser.exe\" \"%1\"");
        pdfType_ = std::make_unique<ScopedCommand>(HKEY_LOCAL_MACHINE, classes + L".pdf",
                                                   L"PennawayTest.Document");
        pdf_ = std::make_unique<ScopedCommand>(
            HKEY_LOCAL_MACHINE, classes + L"PennawayTest.Document\\shell\\open\\command",
            L"\"" + web_ + L"\\reader.exe\" \"%1\"");
    }
    void Place(const std::wstring& as) { CopyFileW(StandInTool().c_str(), as.c_str(), FALSE); }

    // Clicks link label i and waits for the stand-in beside `folder` to log a call.
    StandInCall ClickAndWait(HWND form, int i, const std::wstring& folder) {
        const size_t before = StandInCalls(folder).size();
        Click(form, ids::FlbBase + i);
        WaitUntil(10s, [&] { return StandInCalls(folder).size() > before; });
        const auto calls = StandInCalls(folder);
        EXPECT_EQ(calls.size(), before + 1) << "link " << i;
        return calls.size() > before ? calls.back() : StandInCall{};
    }

    std::wstring root_, prog_, web_;
    std::unique_ptr<ScopedCommand> http_, pdfType_, pdf_;
};

TEST_F(Links, EachStartsItsTargetInItsFolder) {
    App app(AppExe(root_));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);

    StandInCall c = ClickAndWait(form, 0, root_);
    EXPECT_EQ(c.program, L"explorer.exe");
    EXPECT_EQ(Trimmed(Arguments(c.commandLine)), root_ + L"\\");
    EXPECT_EQ(NoSlash(c.folder), root_);

    c = ClickAndWait(form, 1, root_ + L"\\data");
    EXPECT_EQ(c.program, L"explorer.exe");
    EXPECT_EQ(Trimmed(Arguments(c.commandLine)), root_ + L"\\data\\");
    EXPECT_EQ(NoSlash(c.folder), root_ + L"\\data");

    // No help document: readme.txt beside the program, in notepad.
    c = ClickAndWait(form, 2, prog_);
    EXPECT_EQ(c.program, L"notepad.exe");
    EXPECT_EQ(Trimmed(Arguments(c.commandLine)), L"readme.txt");
    EXPECT_EQ(NoSlash(c.folder), prog_);

    for (int i : {3, 4}) {
        c = ClickAndWait(form, i, web_);
        EXPECT_EQ(c.program, L"browser.exe");
        EXPECT_NE(c.commandLine.find(L"http://www.lanternfold.example/"), std::wstring::npos) << i;
        EXPECT_EQ(NoSlash(c.folder), prog_) << i;
    }

    // With the help document present, it opens with its program.
    ASSERT_TRUE(WriteFileBytes(root_ + L"\\TOLV\\Pennaway.pdf", "%PDF-1.4\n"));
    c = ClickAndWait(form, 2, web_);
    EXPECT_EQ(c.program, L"reader.exe");
    EXPECT_NE(c.commandLine.find(L"Pennaway.pdf"), std::wstring::npos);
    EXPECT_EQ(NoSlash(c.folder), root_ + L"\\TOLV");
    EXPECT_TRUE(app.Running());
}

TEST_F(Links, AboutBoxLogosOpenTheCommunitySites) {
    App app(AppExe(root_));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    Click(form, ids::FbuBase + 6);
    ASSERT_TRUE(WaitUntil(5s, [&] { return !TopWindows(app.Pid(), ids::kAboutClass).empty(); }));
    HWND ab = TopWindows(app.Pid(), ids::kAboutClass)[0];
    const struct {
        int id;
        const wchar_t* address;
    } logos[] = {{ids::AbImage3, L"http://www.fernholt.example/"},
                 {ids::AbImage1, L"http://www.lanternfold.example/"},
                 {ids::AbImage2, L"http://www.lanternfold.example/"}};
    for (const auto& logo : logos) {
        const size_t before = StandInCalls(web_).size();
        Click(GetDlgItem(ab, logo.id));
        ASSERT_TRUE(WaitUntil(10s, [&] { return StandInCalls(web_).size() > before; })) << logo.id;
        const StandInCall c = StandInCalls(web_).back();
        EXPECT_NE(c.commandLine.find(logo.address), std::wstring::npos) << logo.id;
        EXPECT_EQ(NoSlash(c.folder), prog_) << logo.id;
    }
}

// The two addresses are a setting beside the program; only web addresses in
// it are opened.
TEST_F(Links, AddressesComeFromLinksIni) {
    ASSERT_TRUE(WriteFileBytes(prog_ + L"\\links.ini",
                               "[Links]\r\nFernholt=http://fern.example/news\r\n"
                               "Lanternfold=notepad.exe\r\n"));
    App app(AppExe(root_));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    const size_t before = StandInCalls(web_).size() + StandInCalls(prog_).size();
    Click(form, ids::FlbBase + 3);  // not a web address: nothing opens
    Click(form, ids::FbuBase + 6);
    ASSERT_TRUE(WaitUntil(5s, [&] { return !TopWindows(app.Pid(), ids::kAboutClass).empty(); }));
    HWND ab = TopWindows(app.Pid(), ids::kAboutClass)[0];
    Click(GetDlgItem(ab, ids::AbImage3));
    ASSERT_TRUE(WaitUntil(10s, [&] { return StandInCalls(web_).size() > 0; }));
    std::this_thread::sleep_for(1s);
    const auto calls = StandInCalls(web_);
    EXPECT_EQ(calls.size() + StandInCalls(prog_).size(), before + 1);
    EXPECT_NE(calls.back().commandLine.find(L"http://fern.example/news"), std::wstring::npos);
}

// The advert panel: one picture in TOLV\_adv named as the case says.
struct AdvertCase {
    const char* label;
    const wchar_t* name;
    const wchar_t* address;  // the web address the click opens; null: none
    bool program;            // the click starts TOLV\ABCD\ABCD.exe
    int width;
};

class Advert : public Links, public testing::WithParamInterface<AdvertCase> {};

TEST_P(Advert, ClickFollowsTheNamesLink) {
    const AdvertCase& a = GetParam();
    const std::wstring adv = root_ + L"\\TOLV\\_adv";
    const std::wstring picture = root_ + L"\\picture.jpg";
    ASSERT_TRUE(CopyFileW(DemoPicture(root_).c_str(), picture.c_str(), FALSE));
    ClearFolder(adv);
    ASSERT_TRUE(CopyFileW(picture.c_str(), (adv + L"\\" + a.name).c_str(), FALSE));
    const std::wstring suite = root_ + L"\\TOLV\\ABCD";
    CreateDirectoryW(suite.c_str(), nullptr);
    Links::Place(suite + L"\\ABCD.exe");
    // Where a name that climbs out of the suite folder would lead.
    Links::Place(root_ + L"\\x.exe");

    App app(AppExe(root_));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    HWND panel = Control(form, ids::PShow2);
    // The panels start after the first paint: the name sets the width then.
    RECT r{};
    EXPECT_TRUE(WaitUntil(3s, [&] {
        r = PlaceIn(form, panel);
        return r.right - r.left == a.width;
    }));
    EXPECT_EQ(r.left, 47);
    EXPECT_EQ(r.top, 574);
    EXPECT_EQ(r.right - r.left, a.width);
    EXPECT_EQ(r.bottom - r.top, 20);
    // After the first fade the panel shows the picture (its amber tag at the
    // left end), and the name's link is set.
    EXPECT_TRUE(WaitUntil(3s, [&] {
        const COLORREF c = ScreenPixel(panel, 8, 10);
        return GetRValue(c) > 200 && GetGValue(c) > 130 && GetBValue(c) < 90;
    }));

    Click(panel);
    if (a.address) {
        ASSERT_TRUE(WaitUntil(10s, [&] { return !StandInCalls(web_).empty(); }));
        EXPECT_NE(StandInCalls(web_)[0].commandLine.find(L"\"" + std::wstring(a.address) + L"\""),
                  std::wstring::npos)
            << testing::PrintToString(StandInCalls(web_)[0].commandLine);
        EXPECT_EQ(NoSlash(StandInCalls(web_)[0].folder), prog_);
    }
    if (a.program) {
        ASSERT_TRUE(WaitUntil(10s, [&] { return !StandInCalls(suite).empty(); }));
        EXPECT_EQ(StandInCalls(suite)[0].program, L"ABCD.exe");
        EXPECT_EQ(NoSlash(StandInCalls(suite)[0].folder), suite);
    }
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(StandInCalls(web_).size(), a.address ? 1u : 0u);
    EXPECT_EQ(StandInCalls(suite).size(), a.program ? 1u : 0u);
    EXPECT_TRUE(StandInCalls(root_).empty());
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Showcase, Advert,
    testing::Values(AdvertCase{"web", L"300`20`x`www.example.org!p$a=1@b=2.jpg",
                               L"http://www.example.org/p?a=1&b=2", false, 300},
                    AdvertCase{"program", L"350`20`x`ABCD.jpg", nullptr, true, 350},
                    AdvertCase{"no_link", L"340`20`plain.jpg", nullptr, false, 340},
                    AdvertCase{"too_short", L"350`20`x`ABC.jpg", nullptr, false, 350},
                    AdvertCase{"climbs_out", L"350`20`x`..!x.jpg", nullptr, false, 350}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Showcase, OnePictureFadesToItselfEveryPick) {
    const std::wstring root = FreshInstall(TestName());
    const std::wstring com = root + L"\\TOLV\\_com";
    const std::wstring picture = root + L"\\picture.jpg";
    ASSERT_TRUE(CopyFileW(DemoPicture(root).c_str(), picture.c_str(), FALSE));
    ClearFolder(com);
    // Hidden files take part too.
    const std::wstring only = com + L"\\180`20`only.jpg";
    ASSERT_TRUE(CopyFileW(picture.c_str(), only.c_str(), FALSE));
    SetFileAttributesW(only.c_str(), FILE_ATTRIBUTE_HIDDEN);
    App app(AppExe(root));
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    HWND panel = Control(form, ids::PShow);
    // The panels start after the first paint: the name sets the width then.
    RECT r{};
    EXPECT_TRUE(WaitUntil(3s, [&] {
        r = PlaceIn(form, panel);
        return r.right - r.left == 180;
    }));
    EXPECT_EQ(r.left, 187);
    EXPECT_EQ(r.top, 521);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(r.bottom - r.top, 20);
    ASSERT_TRUE(
        WaitUntil(3s, [&] { return ScreenPixel(panel, 8, 10) != GetSysColor(COLOR_WINDOW); }));
    // Once the first fade is over: the picture's amber tag at its left end.
    std::this_thread::sleep_for(1000ms);
    const COLORREF shown = ScreenPixel(panel, 8, 10);
    EXPECT_GT(GetRValue(shown), 200);
    EXPECT_GT(GetGValue(shown), 130);
    EXPECT_LT(GetBValue(shown), 90);
    // Two picks later (the first refills the emptied list) it is the same picture.
    std::this_thread::sleep_for(6500ms);
    r = PlaceIn(form, panel);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(ScreenPixel(panel, 8, 10), shown);
    EXPECT_TRUE(app.Running());
}

}  // namespace
