// A small driver for end-to-end tests: lays out a fresh demo install, starts
// Pennaway.exe in it, finds its window and controls, reads and answers its
// message boxes, and reads the settings it leaves in the registry.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/scoped_win.h"

namespace driver {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// The demo install the build laid out, and a fresh copy of it per test.
std::wstring DemoTemplate();
// The release's zip unpacked into a stand-in game folder (release_install).
std::wstring ReleaseTemplate();
// Copies the demo install (or `from`) to a folder of the test's own; returns
// the game root (no trailing backslash), `rootName` below that folder (which
// may name several levels). Clears the program's stored settings too.
std::wstring FreshInstall(const std::wstring& testName, const std::wstring& from = DemoTemplate(),
                          const std::wstring& rootName = L"FIFA 10");
std::wstring ProgramFolder(const std::wstring& gameRoot);  // gameRoot\TOLV\PNWY

bool CopyTree(const std::wstring& from, const std::wstring& to);
// The stand-in tool of the build (logs its calls, may stay a while).
std::wstring StandInTool();
// A run of a stand-in: its program's file name, its whole command line and
// its working folder.
struct StandInCall {
    std::wstring program, commandLine, folder;
};
// The runs the stand-ins beside `folder` logged, oldest first.
std::vector<StandInCall> StandInCalls(const std::wstring& folder);
// A picture of the build's user samples (bin\demo-samples), sized for the slots.
std::wstring DemoSample(const wchar_t* name);
// True when the process runs the program of that name from below `folder`.
bool RunsFrom(HANDLE process, const wchar_t* exeName, const std::wstring& folder);
// Ends the processes of that name started from below `folder` (other tests
// may run programs of the same name at the same time).
void EndProcesses(const wchar_t* exeName, const std::wstring& folder);
// Starts a program and does not wait for it.
bool StartDetached(const std::wstring& exe, const std::wstring& args = L"");
// The processes of that name started from below `folder`, other than `except`.
std::vector<DWORD> ProcessesFrom(const wchar_t* exeName, const std::wstring& folder,
                                 DWORD except = 0);
// The title of the first visible window of a program of that name started
// from below `folder`, or nothing after the timeout.
std::optional<std::wstring> WaitWindowTitle(const wchar_t* exeName, const std::wstring& folder,
                                            Millis timeout = 20s);
// The whole command line a running process was started with.
std::optional<std::wstring> CommandLineOf(DWORD pid);

// A folder that refuses new files, renames and deletions, as one under
// "Program Files" does for a player without administrator rights, until
// this object goes. Under Wine the folder's access list becomes Unix
// permissions, which do not hold for root; the folder is then made
// immutable. Protected() is false when neither worked here.
class WriteProtected {
   public:
    explicit WriteProtected(std::wstring folder);
    ~WriteProtected();
    WriteProtected(const WriteProtected&) = delete;
    WriteProtected& operator=(const WriteProtected&) = delete;
    bool Protected() const { return protected_; }

   private:
    std::wstring folder_;
    std::vector<uint8_t> oldAccess_;  // the folder's security descriptor before
    bool immutable_ = false, protected_ = false;
};
// True when this process may make no new file in the folder.
bool RefusesNewFiles(const std::wstring& folder);
bool DeleteTree(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool Exists(const std::wstring& path);

enum class Icon { None, Stop, Question, Exclamation, Information, Unknown };

struct MessageBoxInfo {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;
    Icon icon = Icon::None;
    std::vector<std::wstring> buttons;              // in the order the dialog holds them
    std::chrono::steady_clock::time_point foundAt;  // when the box was first seen
};

class App {
   public:
    // Starts exe (by default gameRoot\TOLV\PNWY\Pennaway.exe) with its own
    // folder as working directory.
    explicit App(const std::wstring& exePath, const std::vector<std::wstring>& extraEnv = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool Started() const { return process_.get() != nullptr; }
    DWORD Pid() const { return pid_; }
    HANDLE Process() const { return process_.get(); }

    // The main window once it is visible, or null after the timeout.
    HWND WaitMainWindow(Millis timeout = 15s);
    // The next message box of this process, or nothing after the timeout.
    std::optional<MessageBoxInfo> WaitMessageBox(Millis timeout = 15s);
    // Presses the button with this caption on a message box.
    bool Answer(const MessageBoxInfo& box, const std::wstring& button);
    // Types a path into the process's open-file dialog and confirms it, or
    // cancels the dialog when the path is empty. False when no dialog came.
    bool AnswerOpenDialog(const std::wstring& path, Millis timeout = 15s);
    // The file types the process's open-file dialog offers, as its type box
    // lists them (empty when no dialog came); the dialog stays open.
    std::vector<std::wstring> OpenDialogFileTypes(Millis timeout = 15s);
    // Drops files on a window of the process as the shell does: a
    // WM_DROPFILES carrying an HDROP made in the process's own memory.
    bool DropFiles(HWND window, const std::vector<std::wstring>& files);
    // Tells a window of the process that its monitor's density changed, as
    // the system does: WM_DPICHANGED with the suggested window rectangle in
    // the process's own memory. Returns once the window has handled it.
    bool ChangeDensity(HWND window, UINT dpi, const RECT& suggested);
    // The exit code once the process has ended, or nothing after the timeout.
    std::optional<DWORD> WaitExit(Millis timeout = 15s);
    bool Running() const;
    void Kill();
    // Lets the program run on after this object has gone.
    void Detach();

   private:
    // The process's open-file dialog once it is visible, or null.
    HWND WaitOpenDialog(Millis timeout);

    scoped::Handle process_;
    DWORD pid_ = 0;
};

std::wstring AppExe(const std::wstring& gameRoot);
// The main window of a Pennaway process once it is visible, or null after
// the timeout.
HWND WaitMainWindowOf(DWORD pid, Millis timeout = 15s);

// A program run to its end with its standard output and error caught (as
// UTF-8 text); nothing when it did not end in time (it is ended then).
struct CommandResult {
    DWORD exitCode = 0;
    std::wstring out, err;
};
std::optional<CommandResult> RunCommand(const std::wstring& exe, const std::wstring& args,
                                        Millis timeout = 60s);

// Controls of the main window.
HWND Control(HWND form, int id);
std::wstring Text(HWND control);
// Waits until the control shows this text; false after the timeout.
bool WaitText(HWND control, const std::wstring& text, Millis timeout = 15s);
int ComboSelection(HWND form);
int ComboCount(HWND form);
std::wstring ComboItem(HWND form, int index);
// Selects an item of Combo1 as the player would (the window hears of it).
void ChooseCombo(HWND form, int index);
bool Checked(HWND form);
// A control's place in the main window (or another window of the program),
// in pixels: a child window's own, or what the main window answers for the
// controls it draws itself (picture buttons, links). Nothing for no such
// control.
std::optional<RECT> PlaceOf(HWND window, int id);
// Clicks picture button FBU(index) of the main window.
void ClickPictureButton(HWND form, int index);
void ClickCheck(HWND form);

// Screen density. The driver's own thread counts in the screen's pixels
// (per-monitor aware), whatever the density the programs it drives see.
void CountInPixels();
// The density (dots per inch) programs started from now on lay themselves
// out at: the user's "LogPixels", which Wine reads at a program's start.
// Meant for a Wine prefix of the test's own; false when it was not stored.
bool SetScreenDensity(DWORD dpi);
// What the screen shows in a rectangle of it, rows top first, 0x00RRGGBB.
std::vector<COLORREF> CaptureScreen(const RECT& screen);

// The program's stored settings (HKCU\Software\TOLV\PWY).
std::optional<std::wstring> Setting(const std::wstring& key);
void SetSetting(const std::wstring& key, const std::wstring& value);
void ClearSettings();

}  // namespace driver
