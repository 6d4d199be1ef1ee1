/*
 * Drives a program from outside as its user would: it lays out a new game folder, starts the
 * program, finds its windows by process, and reads or presses their controls through window
 * messages. Other processes give no signal when a window appears or a folder changes, so waiting
 * is done by polling a condition until a deadline. FreshInstall comes before a start, since it
 * clears the folder and the user's registry settings that a run would otherwise inherit. An App
 * then owns the process, and its boxes are answered one at a time. Where Windows and Wine differ,
 * one way is tried and then the other.
 */
#include "tools/driver/driver_win.h"

#include <aclapi.h>
#include <commctrl.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <thread>

#include "app/control_ids.h"
#include "util/scoped_win.h"
#include "util/text.h"

namespace driver {
namespace {

// Build folders are Unix paths; under Wine the same place is drive Z:.
std::wstring FromUnix(const char* unixPath) {
    // With a build folder of /b, "/b/e2e" becomes "Z:\b\e2e".
    std::wstring w = L"Z:" + text::WideFromUtf8(unixPath);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

// Tries the condition before it looks at the clock, so even a zero timeout gives one try, and a
// slow condition may run past the deadline. Callers let the condition store what it found in a
// captured variable, which holds the last try's result afterwards.
template <class Pred>
bool WaitFor(Millis timeout, Pred pred) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Carries the question into the EnumWindows callback and the answer back. The callback captures
// nothing, so a pointer to this travels as its LPARAM; it stays valid because EnumWindows returns
// only when the enumeration is over.
struct Search {
    DWORD pid;
    const wchar_t* cls;
    HWND found = nullptr;
};

// Gives the first visible top-level window of the process whose class name matches, letter case
// aside, or null. Hidden windows are passed over, so a window counts only once it is shown.
HWND FindTopWindow(DWORD pid, const wchar_t* cls) {
    Search s{pid, cls};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            wchar_t cls[64] = {};
            GetClassNameW(h, cls, 64);
            if (pid == s->pid && IsWindowVisible(h) && lstrcmpiW(cls, s->cls) == 0) {
                // Returning FALSE ends the enumeration. EnumWindows then reports failure as well,
                // which is why its result is not looked at.
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Pixels of a device context's area, read through one blit into a DIB.
std::vector<COLORREF> Grab(HDC source, int x, int y, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height puts the top row first, so the pixel at (x, y) is element y * w + x. Rows
    // of 32-bit pixels need no padding, and the whole area can be copied as one run.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    scoped::Bitmap dib(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.get() || !bits) return {};
    scoped::MemoryDc mem(CreateCompatibleDC(source));
    scoped::Selection target(mem.get(), dib.get());
    BitBlt(mem.get(), 0, 0, w, h, source, x, y, SRCCOPY);
    // GDI may still hold the blit in its batch; the bits may be read directly only after a flush.
    GdiFlush();
    std::vector<COLORREF> px(static_cast<const COLORREF*>(bits),
                             static_cast<const COLORREF*>(bits) + static_cast<size_t>(w) * h);
    // The fourth byte carries no colour and may differ between two equal pictures. What is left is
    // 0x00RRGGBB, the DIB order, and not the 0x00BBGGRR that GDI calls take as a COLORREF.
    for (auto& p : px) p &= 0xFFFFFF;
    return px;
}

}  // namespace

// Reads what the screen shows at that place, so a window lying over it is read instead. The right
// and bottom edges are not included: 10 to 42 gives 32 columns.
std::vector<COLORREF> CaptureScreen(const RECT& screen) {
    scoped::WindowDc sdc(nullptr);
    return Grab(sdc.get(), screen.left, screen.top, screen.right - screen.left,
                screen.bottom - screen.top);
}

namespace {

// A system icon drawn on a background of the given colour (a 0x00RRGGBB DIB value).
std::vector<COLORREF> Render(LPCWSTR iconId, int w, int h, COLORREF background) {
    // Declared before the selection below, so that on return the selection ends first and the
    // bitmap and the device context go after it.
    scoped::Bitmap bmp;
    scoped::MemoryDc mem;
    {
        scoped::WindowDc sdc(nullptr);
        mem = scoped::MemoryDc(CreateCompatibleDC(sdc.get()));
        // Made from the screen's context: a new memory context holds a one-pixel monochrome
        // bitmap, and a bitmap compatible with that would have no colours.
        bmp = scoped::Bitmap(CreateCompatibleBitmap(sdc.get(), w, h));
    }
    scoped::Selection target(mem.get(), bmp.get());
    // Red and blue are swapped here: for 0x00F0E0D0 GetBValue gives F0, which is the red of a DIB
    // value, and RGB puts it where a brush expects red.
    scoped::Brush brush(
        CreateSolidBrush(RGB(GetBValue(background), GetGValue(background), GetRValue(background))));
    RECT rc{0, 0, w, h};
    FillRect(mem.get(), &rc, brush.get());
    // DI_NORMAL applies the icon's mask, so its transparent parts keep the background, as they do
    // in the message box.
    DrawIconEx(mem.get(), 0, 0, LoadIconW(nullptr, iconId), w, h, 0, nullptr, DI_NORMAL);
    return Grab(mem.get(), 0, 0, w, h);
}

// Which system icon a message box shows. Icon handles belong to the process
// that loaded them, so the icon is told by its pixels on the screen.
Icon IconOf(HWND box) {
    // The icon is a static control: identifier 20 on Windows, 1088 in Wine's template.
    HWND iconControl = GetDlgItem(box, 20);
    if (!iconControl) iconControl = GetDlgItem(box, 1088);
    if (!iconControl || !IsWindowVisible(iconControl)) return Icon::None;
    // A static control without an icon answers zero, so a control that merely has the same
    // identifier does not count.
    if (!SendMessageW(iconControl, STM_GETICON, 0, 0)) return Icon::None;
    RECT rc;
    GetWindowRect(iconControl, &rc);
    // The area is cut to the system's icon size, whatever the control measures. Render draws at
    // this same size, so the two pixel lists can be compared index by index.
    rc.right = rc.left + GetSystemMetrics(SM_CXICON);
    rc.bottom = rc.top + GetSystemMetrics(SM_CYICON);
    const auto shown = CaptureScreen(rc);
    // The top left pixel stands for the box's background; this relies on the icons leaving that
    // corner transparent.
    const COLORREF background = shown.front();
    struct Known {
        LPCWSTR id;
        Icon icon;
    };
    Icon best = Icon::Unknown;
    // For a 32 x 32 icon the limit is 1024 / 20 = 51 pixels. Each match lowers it to its own
    // difference, so the closest of the four wins and a tie goes to the later one. Without a match
    // the answer stays Unknown, which WaitMessageBox takes as a reason to look again.
    size_t bestDiff = shown.size() / 20;  // at most 5 % of the pixels may differ
    for (Known k :
         {Known{IDI_HAND, Icon::Stop}, Known{IDI_QUESTION, Icon::Question},
          Known{IDI_EXCLAMATION, Icon::Exclamation}, Known{IDI_ASTERISK, Icon::Information}}) {
        const auto drawn = Render(k.id, rc.right - rc.left, rc.bottom - rc.top, background);
        size_t diff = 0;
        for (size_t i = 0; i < shown.size(); ++i) diff += shown[i] != drawn[i];
        if (diff <= bestDiff) {
            bestDiff = diff;
            best = k.icon;
        }
    }
    return best;
}

// Wine starts a Unix program given by its path; it gives no handle to wait
// on, so the caller looks for the program's effect instead.
void RunUnix(const std::wstring& commandLine) {
    // The line is kept in a string of its own because CreateProcessW may write into the buffer it
    // is given. env looks the program up in PATH. A failed start is not reported.
    std::wstring line = L"/usr/bin/env " + commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
        // Both handles are only closed here; the program runs on, and the caller polls for what it
        // does.
        scoped::Handle thread(pi.hThread), process(pi.hProcess);
    }
}

// A folder's Unix path, quoted for a Unix command line; empty outside Wine.
std::wstring UnixArgument(const std::wstring& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // Only Wine's kernel32 exports this name, so a failed lookup means that the program does not
    // run under Wine.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return {};
    char* name = unixName(path.c_str());
    if (!name) return {};
    const std::wstring wide = text::WideFromUtf8(name);
    // Wine allocates the returned name on the process heap and leaves it to the caller to free.
    HeapFree(GetProcessHeap(), 0, name);
    return L"\"" + wide + L"\"";
}

}  // namespace

// Finds out by creating a file, so it notices a refusal by an access list and by a Unix file flag
// alike. The probe deletes itself when its handle closes, and the process identifier in its name
// keeps two test processes apart. Only "access denied" counts as refusal: a missing folder gives
// another error and so false.
bool RefusesNewFiles(const std::wstring& folder) {
    const std::wstring name =
        folder + L"\\driver-" + std::to_wstring(GetCurrentProcessId()) + L".probe";
    scoped::File file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.get() == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
}

// Tries an access list first and, if files can still be created, the Unix immutable flag under
// Wine. Setting that flag takes special rights and a file system that knows it, so neither way may
// work; protected_ tells what the last probe found, and a test has to ask before it relies on the
// protection.
WriteProtected::WriteProtected(std::wstring folder) : folder_(std::move(folder)) {
    PSECURITY_DESCRIPTOR old = nullptr;
    if (GetNamedSecurityInfoW(folder_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &old) == ERROR_SUCCESS) {
        // The descriptor comes as one self-relative block, with offsets in place of pointers, so a
        // plain copy of its bytes can be used again in the destructor.
        const auto* bytes = static_cast<const uint8_t*>(old);
        oldAccess_.assign(bytes, bytes + GetSecurityDescriptorLength(old));
        LocalFree(old);
    }
    // Everyone is denied new entries and deletions in it, and writing to
    // what it holds; everything else stays allowed.
    PSECURITY_DESCRIPTOR denying = nullptr;
    // Entries are checked in order, so the denial has to stand before the entry that allows full
    // access. P cuts the folder off from its parent's entries, and OICI passes both entries on to
    // the files and folders inside.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(D;OICI;0x10056;;;WD)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &denying, nullptr)) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        if (GetSecurityDescriptorDacl(denying, &present, &dacl, &defaulted))
            SetNamedSecurityInfoW(folder_.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr);
        // dacl points into this block, so it is freed only after the list has been set.
        LocalFree(denying);
    }
    protected_ = RefusesNewFiles(folder_);
    if (protected_) return;
    const std::wstring unixPath = UnixArgument(folder_);
    if (unixPath.empty()) return;
    RunUnix(L"chattr +i " + unixPath);
    // Set whether or not the flag took hold, since RunUnix cannot tell; the destructor then clears
    // the flag in either case.
    immutable_ = true;
    protected_ = WaitFor(3s, [&] { return RefusesNewFiles(folder_); });
}

// Undoes the two steps in reverse: while a folder is immutable its access list cannot be changed
// either, so the flag goes first and its effect is awaited before the old list is put back.
WriteProtected::~WriteProtected() {
    if (immutable_) {
        RunUnix(L"chattr -i " + UnixArgument(folder_));
        WaitFor(3s, [&] { return !RefusesNewFiles(folder_); });
    }
    // Empty when the old descriptor could not be read; there is then nothing to put back.
    if (oldAccess_.empty()) return;
    auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(oldAccess_.data());
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) ||
        !GetSecurityDescriptorControl(sd, &control, &revision))
        return;
    // The old control bits decide whether the folder takes its parent's entries again. Without the
    // UNPROTECTED flag a folder that inherited before would stay cut off from its parent.
    SetNamedSecurityInfoW(folder_.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                           ? PROTECTED_DACL_SECURITY_INFORMATION
                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION),
                          nullptr, nullptr, present ? dacl : nullptr, nullptr);
}

// DemoSample cuts the last two parts off this path to get back to the build folder, so a change of
// its depth has to be followed there.
std::wstring DemoTemplate() {
    return FromUnix(PW_BINARY_DIR "/demo-install/FIFA 10");
}

std::wstring ReleaseTemplate() {
    return FromUnix(PW_BINARY_DIR "/release-test/FIFA 10");
}

std::wstring ProgramFolder(const std::wstring& gameRoot) {
    return gameRoot + L"\\TOLV\\PNWY";
}

std::wstring AppExe(const std::wstring& gameRoot) {
    return ProgramFolder(gameRoot) + L"\\Pennaway.exe";
}

// Gives the new game root without a backslash at its end. The folder is named after the test and
// emptied first, so tests that run at the same time need different names. The settings it clears
// belong to the user and not to the folder, and are shared by all installs.
std::wstring FreshInstall(const std::wstring& testName, const std::wstring& from,
                          const std::wstring& rootName) {
    const std::wstring base = FromUnix(PW_BINARY_DIR "/e2e");
    CreateDirectoryW(base.c_str(), nullptr);
    const std::wstring dir = base + L"\\" + testName;
    if (!DeleteTree(dir) && Exists(dir)) {
        // A test that ended before undoing its write protection (see
        // WriteProtected) left a folder that refuses deletions.
        RunUnix(L"chattr -R -i " + UnixArgument(dir));
        RunUnix(L"chmod -R u+w " + UnixArgument(dir));
        // RunUnix does not wait for its programs, so the deletion itself is repeated until a pass
        // succeeds or five seconds are over.
        WaitFor(5s, [&] { return DeleteTree(dir); });
    }
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring root = dir;
    // Creates the folders of rootName one level at a time: for "A\B\C" it makes A and A\B, and
    // leaves A\B\C to CopyTree. For the last part end is npos, and npos - start is still at least
    // as long as the rest, so substr takes all of it.
    for (size_t start = 0;;) {
        const size_t end = rootName.find(L'\\', start);
        root += L"\\" + rootName.substr(start, end - start);
        if (end == std::wstring::npos) break;
        CreateDirectoryW(root.c_str(), nullptr);
        start = end + 1;
    }
    CopyTree(from, root);
    ClearSettings();
    return root;
}

// Copies into a folder that may exist already, replacing files of the same name. One failure does
// not stop it: the rest is still copied, and the result is false. A source that cannot be listed
// gives false too, but the target folder has been made by then.
bool CopyTree(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW data;
    scoped::Find find(FindFirstFileW((from + L"\\*").c_str(), &data));
    if (find.get() == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        // The copy stands to the left of && so that it is carried out even when ok is already
        // false.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyTree(from + L"\\" + name, to + L"\\" + name) && ok;
        else
            ok = CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileW(find.get(), &data));
    return ok;
}

// True means that nothing is left at the path, so a path that never existed counts as success.
bool DeleteTree(const std::wstring& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return true;
    // A read-only attribute would make the deletion fail, so it is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str());
    WIN32_FIND_DATAW data;
    {
        // The inner block closes the search before the folder is removed; an open search handle
        // would keep the folder in place.
        scoped::Find find(FindFirstFileW((path + L"\\*").c_str(), &data));
        if (find.get() != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                // A failure in here needs no record: what remains makes RemoveDirectoryW fail on a
                // folder that is not empty.
                if (name != L"." && name != L"..") DeleteTree(path + L"\\" + name);
            } while (FindNextFileW(find.get(), &data));
        }
    }
    return RemoveDirectoryW(path.c_str());
}

// Replaces an existing file, and empty bytes leave an empty file. The file is opened without
// sharing, so this fails while another program holds it open.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    scoped::File h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    return WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// A failed start leaves process_ empty, so Running is false and WaitExit gives nothing. The
// program starts with its own folder as the working folder.
App::App(const std::wstring& exePath, const std::vector<std::wstring>& extraEnv) {
    const std::wstring folder = exePath.substr(0, exePath.find_last_of(L'\\'));
    std::wstring cmd = L"\"" + exePath + L"\"";
    // The environment block: ours, then the extra NAME=value strings.
    std::wstring env;
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a row of strings, each ended by a zero, with an empty string as the end mark;
    // that is where the loop stops. The zero that ends the new block is added after the extra
    // strings.
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) env.append(p).push_back(L'\0');
    FreeEnvironmentStringsW(block);
    for (const auto& e : extraEnv) env.append(e).push_back(L'\0');
    env.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // The flag says that the block holds wide characters; without it the block would be read as
    // ANSI text.
    if (!CreateProcessW(exePath.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, env.data(), folder.c_str(), &si, &pi))
        return;
    process_ = scoped::Handle(pi.hProcess);
    scoped::Handle thread(pi.hThread);
    pid_ = pi.dwProcessId;
}

std::wstring StandInTool() {
    return FromUnix(PW_BINARY_DIR "/bin/pw_standin.exe");
}

// calls.log holds a line "program|command line|working folder" per run.
std::vector<StandInCall> StandInCalls(const std::wstring& folder) {
    std::vector<StandInCall> calls;
    const auto bytes = ReadFileBytes(folder + L"\\calls.log");
    if (!bytes) return calls;
    const std::wstring text = text::WideFromUtf8(*bytes);
    size_t start = 0;
    // Takes only lines ended by a newline, so a last line that is still being written is left out.
    for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1) {
        const std::wstring line = text.substr(start, nl - start);
        // Cuts at the first and the last bar, as the command line between them may hold bars
        // itself: "a.exe|x|y|C:\t" gives "a.exe", "x|y" and "C:\t". A line with fewer than two
        // bars is skipped.
        const size_t a = line.find(L'|'), b = line.rfind(L'|');
        if (a == std::wstring::npos || a == b) continue;
        calls.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return calls;
}

// Both handles are closed on return, so the program outlives the caller and can be ended later
// with EndProcesses. Unlike App, it starts in the caller's working folder.
bool StartDetached(const std::wstring& exe, const std::wstring& args) {
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    scoped::Handle thread(pi.hThread), process(pi.hProcess);
    return true;
}

// No value means that the file could not be opened, which is different from an empty string for an
// empty file. Sharing for writing lets it read a log that another process still has open. A read
// error ends the loop, and what was read up to then is returned.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    scoped::File h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// With the handle gone Running is false, so the destructor leaves the process alive, and WaitExit
// has nothing left to wait for.
void App::Detach() {
    process_ = scoped::Handle();
    pid_ = 0;
}

App::~App() {
    if (Running()) Kill();
}

HWND WaitMainWindowOf(DWORD pid, Millis timeout) {
    HWND found = nullptr;
    WaitFor(timeout, [&] { return (found = FindTopWindow(pid, ids::kForm1Class)) != nullptr; });
    return found;
}

HWND App::WaitMainWindow(Millis timeout) {
    return WaitMainWindowOf(Pid(), timeout);
}

// Looks for the system's dialog class, so another visible dialog of the process would be taken for
// a message box too. The time is noted before the icon is read, since that may take seconds.
std::optional<MessageBoxInfo> App::WaitMessageBox(Millis timeout) {
    HWND box = nullptr;
    if (!WaitFor(timeout, [&] { return (box = FindTopWindow(Pid(), L"#32770")) != nullptr; }))
        return std::nullopt;
    MessageBoxInfo info;
    info.foundAt = std::chrono::steady_clock::now();
    info.hwnd = box;
    info.caption = Text(box);
    // The message text is the static control with identifier 0xFFFF.
    info.text = Text(GetDlgItem(box, 0xFFFF));
    // The icon is told by its pixels, which may take a moment to be painted.
    info.icon = IconOf(box);
    // Up to 30 further looks, 100 ms apart, give the box about three seconds to be painted; after
    // that the icon stays Unknown.
    for (int i = 0; i < 30 && info.icon == Icon::Unknown; ++i) {
        std::this_thread::sleep_for(100ms);
        info.icon = IconOf(box);
    }
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(c, cls, 32);
        // Captions are kept as they are, with their ampersands; Answer removes those before it
        // compares.
        if (lstrcmpiW(cls, L"Button") == 0 && IsWindowVisible(c)) info.buttons.push_back(Text(c));
    }
    return info;
}

// The wanted text is given without an ampersand: a button "&Yes" is pressed by "Yes". False means
// either that no child has this text or that the box was still there after ten seconds.
bool App::Answer(const MessageBoxInfo& box, const std::wstring& button) {
    for (HWND c = GetWindow(box.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::wstring t = Text(c);
        std::wstring plain;
        for (wchar_t ch : t)
            if (ch != L'&') plain += ch;
        if (plain == button) {
            // Posted and not sent: the program may open its next box while it handles the press,
            // and a sent message would not return before that box is closed.
            PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED),
                         reinterpret_cast<LPARAM>(c));
            // Wait until this box has gone, so the next wait sees the next one.
            return WaitFor(10s, [&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); });
        }
    }
    return false;
}

HWND App::WaitOpenDialog(Millis timeout) {
    // Found by its title: the file dialog's window class differs between
    // Windows and Wine.
    HWND dialog = nullptr;
    auto isOpenDialog = [&] {
        dialog = FindWindowW(nullptr, L"Open File");
        DWORD pid = 0;
        if (dialog) GetWindowThreadProcessId(dialog, &pid);
        return dialog && pid == Pid() && IsWindowVisible(dialog);
    };
    // After a timeout dialog may still hold a window of another process or a hidden one, so null
    // is returned in its place.
    return WaitFor(timeout, isOpenDialog) ? dialog : nullptr;
}

std::vector<std::wstring> App::OpenDialogFileTypes(Millis timeout) {
    std::vector<std::wstring> types;
    HWND dialog = WaitOpenDialog(timeout);
    // The type box, cmb1 (0x470), in both dialog styles; the system carries
    // CB_GETLBTEXT's text across processes.
    HWND box = dialog ? GetDlgItem(dialog, 0x470) : nullptr;
    if (!box) return types;
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, i, 0);
        if (length == CB_ERR) break;
        // One character more than the length, for the zero that the message writes; it is cut off
        // again afterwards.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        types.push_back(std::move(text));
    }
    return types;
}

// An empty path presses Cancel, any other is entered as the file name and confirmed. A name the
// dialog does not accept keeps it open, and the result is then false after ten seconds.
bool App::AnswerOpenDialog(const std::wstring& path, Millis timeout) {
    HWND dialog = WaitOpenDialog(timeout);
    if (!dialog) return false;
    if (path.empty()) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
        // The file name box: the edit of cmb13 (0x47C, a ComboBoxEx in the
        // Explorer-style dialog), or edt1 (0x480) of the old style.
        HWND edit = nullptr;
        if (HWND combo = GetDlgItem(dialog, 0x47C))
            edit = reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0));
        if (!edit || !IsWindowVisible(edit)) edit = GetDlgItem(dialog, 0x480);
        if (!edit) return false;
        // Sent, so the name is in the box before the posted OK is handled. The system carries the
        // text of WM_SETTEXT to the other process, so a pointer into this one will do.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }
    return WaitFor(10s, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

// No value stands for a process that never started or was detached, and for one still running when
// the time is over. After Kill the code is 99.
std::optional<DWORD> App::WaitExit(Millis timeout) {
    if (!process_.get()) return std::nullopt;
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

bool App::Running() const {
    // A wait of zero only asks: a timeout means that the process has not ended yet.
    return process_.get() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

// TerminateProcess returns before the process has gone. The wait lets its files be released, so
// that its folder can be deleted next.
void App::Kill() {
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 5000);
}

bool App::DropFiles(HWND window, const std::vector<std::wstring>& files) {
    // An HDROP is a DROPFILES header followed by the names, each ended by a
    // zero and the list by one more. It must lie in the receiver's memory:
    // written there as a fixed block, which is what GlobalLock hands back
    // for a pointer-sized handle.
    std::vector<wchar_t> names;
    // Each name is copied with its own zero: "A" and "BC" become A, 0, B, C, 0, and the line below
    // adds the last zero.
    for (const auto& f : files) names.insert(names.end(), f.c_str(), f.c_str() + f.size() + 1);
    names.push_back(L'\0');
    DROPFILES header{};
    // The names are found by their distance from the start of the block, so they have to follow
    // the header directly.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
    block.append(reinterpret_cast<const char*>(names.data()), names.size() * sizeof(wchar_t));
    scoped::Handle target(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, Pid()));
    if (!target.get()) return false;
    void* remote = VirtualAllocEx(target.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    SIZE_T written = 0;
    if (!remote ||
        !WriteProcessMemory(target.get(), remote, block.data(), block.size(), &written) ||
        written != block.size())
        return false;
    // The message is posted, so the receiver reads the block after this returns; that is why it is
    // not freed here.
    return PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != 0;
}

// The system does not carry the rectangle of WM_DPICHANGED to another process, so it is written
// into the receiver's memory first. The message is sent, not posted: the window has finished with
// the rectangle when the block is freed. True means that the message was sent, not that the window
// followed it.
bool App::ChangeDensity(HWND window, UINT dpi, const RECT& suggested) {
    scoped::Handle target(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, Pid()));
    if (!target.get()) return false;
    void* remote = VirtualAllocEx(target.get(), nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    SIZE_T written = 0;
    const bool ok = remote &&
                    WriteProcessMemory(target.get(), remote, &suggested, sizeof(RECT), &written) &&
                    written == sizeof(RECT);
    if (ok)
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    if (remote) VirtualFreeEx(target.get(), remote, 0, MEM_RELEASE);
    return ok;
}

// Gives the exit code and both outputs, or no value when the program could not start or did not
// end in time; in the latter case it is terminated. Its working folder is the one that holds the
// executable.
std::optional<CommandResult> RunCommand(const std::wstring& exe, const std::wstring& args,
                                        Millis timeout) {
    // Output through files, never pipes: a program that leaves a child
    // holding a pipe open would keep the reader waiting.
    wchar_t tempFolder[MAX_PATH] = {}, outName[MAX_PATH] = {}, errName[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempFolder);
    GetTempFileNameW(tempFolder, L"pwo", 0, outName);
    GetTempFileNameW(tempFolder, L"pwe", 0, errName);
    std::optional<CommandResult> result;
    {
        // The child can write to the files only if the handles are marked inheritable and
        // CreateProcessW is told to pass them on. The block closes them before the files are read
        // and deleted below.
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        scoped::File out(CreateFileW(outName, GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        scoped::File err(CreateFileW(errName, GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out.get();
        si.hStdError = err.get();
        std::wstring cmd = L"\"" + exe + L"\" " + args;
        const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
        PROCESS_INFORMATION pi{};
        if (out.get() != INVALID_HANDLE_VALUE && err.get() != INVALID_HANDLE_VALUE &&
            CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           folder.c_str(), &si, &pi)) {
            scoped::Handle process(pi.hProcess), thread(pi.hThread);
            DWORD code = 0;
            if (WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count())) ==
                    WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.get(), &code))
                result = CommandResult{code, {}, {}};
            else
                TerminateProcess(process.get(), 99);
        }
    }
    if (result) {
        result->out = text::WideFromUtf8(ReadFileBytes(outName).value_or(""));
        result->err = text::WideFromUtf8(ReadFileBytes(errName).value_or(""));
    }
    DeleteFileW(outName);
    DeleteFileW(errName);
    return result;
}

HWND Control(HWND form, int id) {
    return GetDlgItem(form, id);
}

// Asks with WM_GETTEXT because GetWindowTextW does not fetch the text of a control in another
// process. Text beyond 1023 characters is cut off, and a null control gives an empty string.
std::wstring Text(HWND control) {
    if (!control) return {};
    wchar_t buffer[1024] = {};
    SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

bool WaitText(HWND control, const std::wstring& text, Millis timeout) {
    return WaitFor(timeout, [&] { return Text(control) == text; });
}

// Gives -1 when no entry is chosen.
int ComboSelection(HWND form) {
    return static_cast<int>(SendMessageW(Control(form, ids::Combo1), CB_GETCURSEL, 0, 0));
}

int ComboCount(HWND form) {
    return static_cast<int>(SendMessageW(Control(form, ids::Combo1), CB_GETCOUNT, 0, 0));
}

// The message carries no buffer size, so an entry has to be shorter than 512 characters. An index
// out of range leaves the buffer zeroed and gives an empty string.
std::wstring ComboItem(HWND form, int index) {
    wchar_t buffer[512] = {};
    SendMessageW(Control(form, ids::Combo1), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// Setting the selection by message does not notify the form, so the notice a user's choice would
// cause is sent as well. When this returns the form has handled it.
void ChooseCombo(HWND form, int index) {
    HWND combo = Control(form, ids::Combo1);
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    SendMessageW(form, WM_COMMAND, MAKEWPARAM(ids::Combo1, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

bool Checked(HWND form) {
    return SendMessageW(Control(form, ids::Check1), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Gives the place in the window's client coordinates. An identifier without a child window of its
// own is asked of the window itself, which answers with four packed numbers, or zero if it has no
// place to give.
std::optional<RECT> PlaceOf(HWND window, int id) {
    if (HWND control = GetDlgItem(window, id)) {
        RECT r{};
        GetWindowRect(control, &r);
        // Treats the rectangle as two points, its top left and bottom right corner, and moves both
        // from the screen to the window.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    const auto packed = static_cast<long long>(SendMessageW(window, ids::kControlGetPlace, id, 0));
    if (!packed) return std::nullopt;
    return RECT{ids::UnpackPlace(packed, 0), ids::UnpackPlace(packed, 1),
                ids::UnpackPlace(packed, 2), ids::UnpackPlace(packed, 3)};
}

// Posted, so a message box that the press opens does not hold the caller, who has to answer it.
void ClickPictureButton(HWND form, int index) {
    PostMessageW(form, WM_COMMAND, MAKEWPARAM(ids::FbuBase + index, BN_CLICKED), 0);
}

// Sent, so the click has been handled when this returns; a box opened by it would hold the caller
// until it is closed.
void ClickCheck(HWND form) {
    SendMessageW(Control(form, ids::Check1), BM_CLICK, 0, 0);
}

// Works on the calling thread only, so it has to be called on the thread that reads positions or
// the screen. The function is looked up at run time, and where it is missing nothing changes.
void CountInPixels() {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE; the call is Windows 10's.
    using SetContextFn = void*(WINAPI*)(void*);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (auto set = reinterpret_cast<SetContextFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext"))))
        set(reinterpret_cast<void*>(static_cast<INT_PTR>(-3)));
}

bool SetScreenDensity(DWORD dpi) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD,
                           &dpi, sizeof(dpi)) == ERROR_SUCCESS;
}

// No value is given for a missing entry, for one that is not a string, and for one too long for
// the 256 characters here.
std::optional<std::wstring> Setting(const std::wstring& key) {
    wchar_t buffer[256] = {};
    DWORD bytes = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\TOLV\\PWY", key.c_str(), RRF_RT_REG_SZ, nullptr,
                     buffer, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

// The size is in bytes and includes the closing zero. The key is created if it is missing, as it
// is after ClearSettings.
void SetSetting(const std::wstring& key, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TOLV\\PWY", key.c_str(), REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void ClearSettings() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TOLV\\PWY");
}

// The first cut leaves BUILD\demo-install and the second BUILD, from which the samples folder is
// reached.
std::wstring DemoSample(const wchar_t* name) {
    std::wstring dir = DemoTemplate();  // BUILD\demo-install\FIFA 10
    dir = dir.substr(0, dir.rfind(L'\\'));
    dir = dir.substr(0, dir.rfind(L'\\'));
    return dir + L"\\bin\\demo-samples\\" + name;
}

// The file name has to match as a whole, but the folder only as the beginning of the path, both
// without regard to case. Programs in subfolders therefore count, and "C:\a" would also match
// "C:\ab\x.exe" unless it is given with a backslash at its end.
bool RunsFrom(HANDLE process, const wchar_t* exeName, const std::wstring& folder) {
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, image, &size)) return false;
    const wchar_t* name = wcsrchr(image, L'\\');
    return name && lstrcmpiW(name + 1, exeName) == 0 &&
           _wcsnicmp(image, folder.c_str(), folder.size()) == 0;
}

std::vector<DWORD> ProcessesFrom(const wchar_t* exeName, const std::wstring& folder, DWORD except) {
    std::vector<DWORD> found;
    scoped::File snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W e{};
    // Process32FirstW fails unless the size is set beforehand.
    e.dwSize = sizeof(e);
    for (BOOL ok = Process32FirstW(snapshot.get(), &e); ok;
         ok = Process32NextW(snapshot.get(), &e)) {
        // The name in the snapshot is compared first, so only likely processes are opened for
        // their full path. One that has ended since then can no longer be opened and is left out.
        if (e.th32ProcessID == except || lstrcmpiW(e.szExeFile, exeName) != 0) continue;
        scoped::Handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID));
        if (p.get() && RunsFrom(p.get(), exeName, folder)) found.push_back(e.th32ProcessID);
    }
    return found;
}

// Goes through the top-level windows from the front to the back and takes the first visible one
// whose process runs from the folder. Its title is returned as it is at that moment, even if
// empty; no value means that no such window came in time.
std::optional<std::wstring> WaitWindowTitle(const wchar_t* exeName, const std::wstring& folder,
                                            Millis timeout) {
    std::optional<std::wstring> title;
    WaitFor(timeout, [&] {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (!IsWindowVisible(w)) continue;
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            const scoped::Handle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
            if (p.get() && RunsFrom(p.get(), exeName, folder)) {
                title = Text(w);
                return true;
            }
        }
        return false;
    });
    return title;
}

// Read from the process's own parameters block, which every Windows and
// Wine keep where its environment block says.
std::optional<std::wstring> CommandLineOf(DWORD pid) {
    // Follows three addresses in turn: the system gives that of the environment block, the block
    // that of the parameters, and these that of the text. They are valid only in the other
    // process, so each step copies with ReadProcessMemory, and one failed copy gives no value.
    scoped::Handle p(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!p.get()) return std::nullopt;
    PROCESS_BASIC_INFORMATION basic{};
    ULONG got = 0;
    if (NtQueryInformationProcess(p.get(), ProcessBasicInformation, &basic, sizeof(basic), &got) !=
        0)
        return std::nullopt;
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    SIZE_T read = 0;
    if (!ReadProcessMemory(p.get(), basic.PebBaseAddress, &peb, sizeof(peb), &read) ||
        !ReadProcessMemory(p.get(), peb.ProcessParameters, &parameters, sizeof(parameters), &read))
        return std::nullopt;
    // Length counts bytes without a closing zero: 26 bytes are 13 characters.
    std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(p.get(), parameters.CommandLine.Buffer, line.data(),
                           parameters.CommandLine.Length, &read))
        return std::nullopt;
    return line;
}

// The path check spares programs of the same name that run from elsewhere. Each one found is given
// up to five seconds to go, so that its files are free for a deletion afterwards; the wait is what
// SYNCHRONIZE is asked for.
void EndProcesses(const wchar_t* exeName, const std::wstring& folder) {
    scoped::File snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof(e);
    for (BOOL ok = Process32FirstW(snapshot.get(), &e); ok;
         ok = Process32NextW(snapshot.get(), &e)) {
        if (lstrcmpiW(e.szExeFile, exeName) != 0) continue;
        scoped::Handle p(
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                        e.th32ProcessID));
        if (p.get() && RunsFrom(p.get(), exeName, folder)) {
            TerminateProcess(p.get(), 1);
            WaitForSingleObject(p.get(), 5000);
        }
    }
}

}  // namespace driver
