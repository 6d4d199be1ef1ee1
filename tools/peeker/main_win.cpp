// peeker.exe: shows the first picture held in an archive (BIGs of BIGs of FSH
// containers, any of them RefPack-packed), drawn with the image engine in a
// plain window sized to the picture, scaled down when the screen is smaller.
#include <windows.h>

#include <cstring>

#include "formats/nested.h"
#include "imaging/alpha_dib.h"
#include "tools/suite/file_system.h"
#include "tools/suite/pixels.h"
#include "tools/suite/runs.h"
#include "tools/suite/text_win.h"
#include "tools/suite/view.h"
#include "util/text.h"

namespace {

constexpr wchar_t kClass[] = L"PeekerWindow";
cAlphaDIB* g_image = nullptr;

// Started from a console (or a test) the reason goes to stderr; started by a
// program without one it is shown in a box.
int Refuse(const std::string& line) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE)
        suite::PrintErrorLine(line);
    else
        MessageBoxW(nullptr, text::WideFromUtf8(line).c_str(), L"peeker", MB_OK | MB_ICONWARNING);
    return suite::kFailed;
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (g_image) {
        HDC source = static_cast<HDC>(g_image->LoadDIBinDC(true));
        if (source) {
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            SetStretchBltMode(dc, HALFTONE);
            AlphaBlend(dc, 0, 0, client.right, client.bottom, source, 0, 0, g_image->Width(),
                       g_image->Height(), blend);
            g_image->LoadDIBinDC(false);
        }
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::vector<std::string> args = suite::CommandArguments(__argc, __wargv);
    if (args.size() != 1) return Refuse("peeker: usage: peeker ARCHIVE");
    const std::string& archive = args[0];

    suite::DiskFileSystem disk;
    std::string why;
    const auto bytes = disk.Read(archive, why);
    if (!bytes) return Refuse("peeker: cannot read '" + archive + "': " + why);
    const auto found = nested::FindFirstPicture(*bytes);
    if (!found)
        return Refuse("peeker: '" + archive +
                      "' shows no picture: " + nested::ErrorName(found.error()));
    const fsh::Picture& picture = found->picture;

    cAlphaDIB image;
    if (!image.InitializeDIB(static_cast<int32_t>(picture.width),
                             static_cast<int32_t>(picture.height)))
        return Refuse("peeker: picture too large to show");
    const std::vector<uint8_t> pixels =
        suite::ToPremultipliedBottomUp({picture.width, picture.height, picture.bgra});
    std::memcpy(image.BitsPointer(), pixels.data(), pixels.size());
    image.Alpha(GradedAlpha);
    g_image = &image;

    // The window's outer size for a client area of the (fitted) picture.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, style, FALSE);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const LONG roomW = (work.right - work.left) - (frame.right - frame.left);
    const LONG roomH = (work.bottom - work.top) - (frame.bottom - frame.top);
    const suite::Extent shown = suite::FitInside({picture.width, picture.height},
                                                 {static_cast<uint32_t>(roomW > 1 ? roomW : 1),
                                                  static_cast<uint32_t>(roomH > 1 ? roomH : 1)});

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);

    const std::wstring title =
        L"peeker - " +
        text::WideFromUtf8(suite::ViewTitle(archive, found->path, {picture.width, picture.height}));
    const int outerW = static_cast<int>(shown.width) + (frame.right - frame.left);
    const int outerH = static_cast<int>(shown.height) + (frame.bottom - frame.top);
    HWND window = CreateWindowExW(0, kClass, title.c_str(), style,
                                  work.left + ((work.right - work.left) - outerW) / 2,
                                  work.top + ((work.bottom - work.top) - outerH) / 2, outerW,
                                  outerH, nullptr, nullptr, instance, nullptr);
    if (!window) return Refuse("peeker: cannot open a window");
    // Pennaway starts every tool hidden; the first ShowWindow of a process
    // takes the starter's show state, so a second one makes the viewer seen.
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    g_image = nullptr;
    return 0;
}
