// The workflows that run the suite's tools: MAKE (T1 to T5), VIEW's export
// (T6) and Make Motelle (T7, T8). Each is a chain of steps on 1-ms timers of
// a window: a tick waits while a process of the watched tool's name runs,
// then reads the exit code of the run it started, and either does its step's
// work and hands over to the next timer, or ends the workflow as a failure.
// The machine owns all of this state; its timer window only routes its timer
// messages here.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "util/scoped_win.h"
#include "workflow/host.h"
#include "workflow/place_win.h"

namespace workflow {

// The step timers, on the machine's timer window.
enum Timer : UINT_PTR { T1 = 101, T2, T3, T4, T5, T6, T7, T8 };

enum class Outcome { None, Succeeded, Failed, Cancelled };

inline constexpr wchar_t kToolTimedOut[] = L"A tool did not finish in time.";
inline constexpr wchar_t kMakeFailed[] =
    L"The background could not be made. The game's files were left as they were.";
inline constexpr wchar_t kExportFailed[] = L"The background could not be exported.";
inline constexpr wchar_t kMotelleFailed[] = L"Motelle could not be made.";

class StepMachine {
   public:
    StepMachine(HWND timerWindow, Host& host) : timers_(timerWindow), host_(host) {}
    ~StepMachine();
    StepMachine(const StepMachine&) = delete;
    StepMachine& operator=(const StepMachine&) = delete;

    // A tick of a timer of the timer window; false when it is none of the steps'.
    bool OnTimer(UINT_PTR id);
    // No workflow is waiting for a tool.
    bool Idle() const { return !make_ && !view_ && !overlay_; }
    // How the workflow that ended last ended.
    Outcome LastOutcome() const { return last_; }

    // MAKE: builds the slot's archive from its stored picture and installs
    // it; a build that fails puts the previous archive back. The caller has
    // run the install check.
    void Make(const catalogue::Selection& slot, const Place& place);
    // VIEW: shows the installed archive, or the game's own exported afresh.
    void View(const catalogue::Selection& slot, const Place& place);
    // Make Motelle: builds "ani1.big" from the four frames and installs it.
    void MakeMotelle(const Place& place);

    // How long a step waits for its tool before its workflow gives up
    // (PENNAWAY_TOOL_WAIT_SECONDS shortens it for tests).
    static ULONGLONG WaitLimitMs();

   private:
    // One workflow between its steps: what it works on, and the tool run it
    // waits for.
    struct Run {
        catalogue::Selection slot;
        Place place;
        scoped::Handle tool;  // null when the shell gave no process
        std::wstring toolName;
        ULONGLONG since = 0;  // when the current step's wait began
    };
    // What the build keeps to check its product and to roll back.
    struct Build {
        std::wstring installed;  // game root + Path + stem + ".big"
        std::wstring previous;   // a copy of the archive that was there
        bool hadArchive = false;
        bool replaced = false;  // the template has taken the archive's place
        std::string stem;       // in the archive's own (ANSI) names
        uint32_t width = 0, height = 0;
    };
    struct Step;
    static const Step kSteps[];

    std::optional<Run>& RunOf(Timer t);
    void Launch(Run& run, const wchar_t* tool, const std::wstring& parameters,
                const std::wstring& folder);
    void Start(Run& run, Timer t);
    void Stop(Timer t);
    bool ToolRunning(const std::wstring& exeName);
    void End(std::optional<Run>& run, Outcome outcome);

    using MakeRun = std::wstring (*)(const catalogue::BackgroundEntry&, const std::wstring&,
                                     const commands::ShortPathFn&);
    void MakeNext(Timer from, Timer to, const wchar_t* tool, MakeRun parameters);
    void MakePack();
    void MakeRemove();
    void MakeImport();
    void MakeFinish();
    void MakeDone();
    void MakeFailed(const std::wstring& message);
    void MakeFailedWriting(const std::wstring& message, const std::wstring& folder);
    void EndBuild(const std::wstring& status);
    void RollBack();

    void ViewExported();
    void ViewFailed(const std::wstring& message);

    void OverlayPack();
    void OverlayDone();
    void OverlayFailed(const std::wstring& message);

    HWND timers_;
    Host& host_;
    std::optional<Run> make_, view_, overlay_;
    Build build_;
    std::array<bool, 8> enabled_{};
    // The last process snapshot taken while waiting, and whether it found
    // the watched tool.
    ULONGLONG lastSnapshot_ = 0;
    bool lastFound_ = false;
    Outcome last_ = Outcome::None;
};

// "glazier.exe failed (exit code 3)." and the like.
std::wstring ToolFailed(const std::wstring& tool, DWORD exitCode);

}  // namespace workflow
