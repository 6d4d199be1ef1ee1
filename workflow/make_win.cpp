// MAKE: turns the player's stored picture for the selected slot into the
// game's archive for it. Step 0 copies the templates and puts the archive
// template in place; five tool runs follow, each waiting for the one before.
// Before the template replaces the installed archive a copy of that archive
// is kept, and the product is checked at the end: a build that did not make a
// sound archive puts the previous one back instead of leaving a bare template.
#include "workflow/command_lines.h"
#include "workflow/product_check.h"
#include "workflow/state_win.h"
#include "workflow/steps_win.h"
#include "workflow/tool_runner_win.h"

#include "util/MString.h"

#include <shlobj.h>

namespace {

using catalogue::BackgroundEntry;
using E = BackgroundEntry;

std::wstring InProgram(const Form1& f, const std::wstring& name) {
    return f.programFolder + L"\\" + name;
}

std::string Ansi(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring WithoutTrailingSlash(std::wstring path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

void CopyStemTemplates(const Form1& f) {
    const std::wstring from = f.entry[E::OtherTemplate], to = f.entry.Stem();
    for (const wchar_t* ext : {L".apt", L".const", L".o"})
        CopyFileW(InProgram(f, from + ext).c_str(), InProgram(f, to + ext).c_str(), FALSE);
}

// Closes the build: the window usable again, the leftover archive copy gone.
void EndBuild(Form1& f, const std::wstring& status) {
    SetLabel(f.ss, status);
    DeleteFileW(InProgram(f, f.entry.Stem() + L".big").c_str());
    EnableWindow(f.hwnd, TRUE);
}

// Puts back the archive the build replaced, or removes the template copy
// when there was none.
void RollBack(Form1& f) {
    WorkflowState& s = Workflows(f);
    if (s.hadArchive)
        MoveFileExW(s.previous.c_str(), s.installed.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    else
        DeleteFileW(s.installed.c_str());
    DeleteFileW(s.previous.c_str());
}

void Fail(Form1& f, const wchar_t* message) {
    RollBack(f);
    EndBuild(f, L"Making failed !");
    ShowMessage(f.hwnd, message, MB_OK | MB_ICONSTOP);
}

bool ProductIsSound(Form1& f) {
    const WorkflowState& s = Workflows(f);
    std::vector<uint8_t> archive;
    if (!MString::ReadFileBytes(s.installed, archive)) return false;
    return product::IsBuiltArchive(archive, s.stem, s.width, s.height);
}

uint32_t Dimension(const std::wstring& text) {
    const auto v = catalogue::ParseShort(text);
    return v && *v > 0 ? static_cast<uint32_t>(*v) : 0;
}

}  // namespace

void Command2Click(Form1& f) {
    chk(f);
    if (!f.entrySelected) return;  // nothing to build while no background is chosen
    const E& e = f.entry;
    if (!MString::IsPlainFile(InProgram(f, e[E::PngName]))) {
        ShowMessage(f.hwnd, L"Please load file first !", MB_OK | MB_ICONWARNING);
        return;
    }
    if (ShowMessage(f.hwnd, L"Do you want to make this background ?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    EnableWindow(f.hwnd, FALSE);
    SetLabel(f.ss, L"Making File...");
    SHCreateDirectoryExW(f.hwnd, WithoutTrailingSlash(f.lp + e[E::Path]).c_str(), nullptr);
    CopyStemTemplates(f);

    WorkflowState& s = Workflows(f);
    s.installed = commands::InstalledArchive(e, f.lp);
    s.previous = InProgram(f, e.Stem() + L".big.previous");
    s.stem = Ansi(e.Stem());
    s.width = Dimension(e[E::Width]);
    s.height = Dimension(e[E::Height]);
    DeleteFileW(s.previous.c_str());
    s.hadArchive = MString::IsPlainFile(s.installed) &&
                   CopyFileW(s.installed.c_str(), s.previous.c_str(), FALSE);
    CopyFileW(InProgram(f, L"big.big").c_str(), s.installed.c_str(), FALSE);

    runner::LaunchTool(f, L"glazier.exe", commands::Create(e), f.programFolder);
    runner::StartStep(f, runner::T1);
}

namespace steps {

void MakePack(Form1& f) {
    runner::LaunchTool(f, L"glazier.exe", commands::Pack(f.entry, f.lp, MString::ShortPath),
                       f.programFolder);
    runner::StopStep(f, runner::T1);
    runner::StartStep(f, runner::T2);
}

void MakeRemove(Form1& f) {
    runner::LaunchTool(f, L"glazier.exe", commands::Remove(f.entry, f.lp, MString::ShortPath),
                       f.programFolder);
    runner::StopStep(f, runner::T2);
    runner::StartStep(f, runner::T3);
}

void MakeImport(Form1& f) {
    runner::LaunchTool(f, L"stower.exe", commands::Import(f.entry, f.lp, MString::ShortPath),
                       f.programFolder);
    runner::StopStep(f, runner::T3);
    runner::StartStep(f, runner::T4);
}

void MakeFinish(Form1& f) {
    runner::LaunchTool(f, L"stower.exe", commands::Finish(f.entry, f.lp, MString::ShortPath),
                       f.programFolder);
    runner::StopStep(f, runner::T4);
    runner::StartStep(f, runner::T5);
}

void MakeDone(Form1& f) {
    // The timer stops before any message, so the message shows once.
    runner::StopStep(f, runner::T5);
    if (!ProductIsSound(f)) {
        Fail(f, L"The background could not be made. The game's files were left as they were.");
        return;
    }
    DeleteFileW(Workflows(f).previous.c_str());
    EndBuild(f, L"Background Made ! Enjoy !");
    ShowMessage(f.hwnd, L"Background Made ! Enjoy !", MB_OK | MB_ICONINFORMATION);
}

void MakeTimedOut(Form1& f) { Fail(f, kToolTimedOut); }

}  // namespace steps
