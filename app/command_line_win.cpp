#include "app/command_line_win.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/console_win.h"
#include "app/control_ids.h"
#include "app/paths_win.h"
#include "app/single_instance_win.h"
#include "catalogue/catalogue.h"
#include "imaging/alpha_dib.h"
#include "util/MString.h"
#include "util/scoped_win.h"
#include "workflow/install_check.h"
#include "workflow/intake_win.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/timer_window_win.h"
#include "workflow/tool_runner_win.h"

namespace command_line {
namespace {

constexpr const wchar_t* kUsageLines[] = {
    L"Usage:",
    L"  Pennaway.exe --make \"<background name>\" <picture file> [--fit]",
    L"      takes the picture for that background (PNG, BMP, JPEG, GIF, TGA, WebP",
    L"      or what Windows has a codec for, of its exact size; with --fit a",
    L"      picture of any size, fitted to it) and builds and installs the",
    L"      background",
    L"  Pennaway.exe --restore \"<background name>\"",
    L"      puts the game's own background back",
    L"  Pennaway.exe --list",
    L"      the backgrounds and their sizes",
    L"  Pennaway.exe --help",
    L"Without arguments Pennaway opens its window.",
};

// The console as the workflows' host: every text on its own line, errors
// on stderr, questions answered yes (the arguments asked for the work).
class ConsoleHost : public workflow::Host {
   public:
    explicit ConsoleHost(Console& console) : console_(console) {}
    void Status(const std::wstring& text) override { Print(text, false); }
    bool Ask(const std::wstring& question) override {
        Print(question + L" Yes", false);
        return true;
    }
    void Tell(const std::wstring& text, workflow::Icon icon) override {
        Print(text, icon == workflow::Icon::Stop || icon == workflow::Icon::Warning);
    }
    void Busy(bool) override {}
    void NeedsAdministrator(const std::wstring& text) override {
        Print(text + L"\nStart the command prompt as administrator and run the command again.",
              true);
    }

   private:
    // A message that repeats the status line just printed is not printed
    // twice; each of its lines is a line of the console.
    void Print(const std::wstring& text, bool error) {
        if (text == last_) return;
        last_ = text;
        size_t start = 0;
        for (;;) {
            const size_t end = text.find(L'\n', start);
            const std::wstring line = text.substr(start, end - start);
            error ? console_.Err(line) : console_.Out(line);
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
    }
    Console& console_;
    std::wstring last_;
};

struct Command {
    enum Kind { Make, Restore, List, Help } kind;
    std::wstring name, picture;
    bool fit = false;  // --make's --fit: a picture of another size is fitted
};

// The command, or nothing with what was wrong in `why`.
std::optional<Command> Parse(std::vector<std::wstring> args, std::wstring& why) {
    struct Form {
        const wchar_t* option;
        Command::Kind kind;
        size_t arguments;
        const wchar_t* wanted;
    };
    static constexpr Form kForms[] = {
        {L"--make", Command::Make, 2, L"a background name and a picture file"},
        {L"--restore", Command::Restore, 1, L"a background name"},
        {L"--list", Command::List, 0, L"nothing more"},
        {L"--help", Command::Help, 0, L"nothing more"},
    };
    // --make may end in --fit.
    const bool fit = args[0] == L"--make" && args.size() > 1 && args.back() == L"--fit";
    if (fit) args.pop_back();
    for (const Form& form : kForms) {
        if (args[0] != form.option) continue;
        if (args.size() - 1 != form.arguments) {
            why = std::wstring(form.option) + L" takes " + form.wanted + L".";
            return std::nullopt;
        }
        return Command{form.kind, form.arguments > 0 ? args[1] : L"",
                       form.arguments > 1 ? args[2] : L"", fit};
    }
    why = L"Unknown option: " + args[0];
    return std::nullopt;
}

void PrintUsage(Console& console, bool error) {
    for (const wchar_t* line : kUsageLines) error ? console.Err(line) : console.Out(line);
}

// The name as the player typed it, matched against the offered names
// without regard to case; the catalogue's own spelling when found.
std::optional<std::wstring> OfferedName(const catalogue::Catalogue& c, const std::wstring& name) {
    for (const std::wstring& offered : c.Names())
        if (offered.size() == name.size() && catalogue::StartsWithIgnoringCase(offered, name))
            return offered;
    return std::nullopt;
}

std::wstring SizeText(const catalogue::BackgroundEntry& e) {
    using E = catalogue::BackgroundEntry;
    return e[E::Width] + L"x" + e[E::Height];
}

int List(Console& console, const catalogue::Catalogue& c) {
    for (const std::wstring& name : c.Names()) {
        catalogue::BackgroundEntry entry;
        console.Out(c.Select(name, entry) ? name + L" (" + SizeText(entry) + L")" : name);
    }
    return kDone;
}

int MakeBackground(const catalogue::Selection& slot, const workflow::Place& place,
                   const std::wstring& picture, bool fit, ConsoleHost& host) {
    cAlphaDIB image;  // shows no message box: only the window asks the engine for those
    const workflow::Taken taken =
        workflow::TakePicture(image, picture, slot, place, host,
                              fit ? workflow::OtherSize::Fit : workflow::OtherSize::Refuse);
    if (taken == workflow::Taken::WrongSize && !fit)
        host.Tell(L"Add --fit to fit the picture to the background.", workflow::Icon::Stop);
    if (taken != workflow::Taken::Yes) return kFailed;
    workflow::TimerWindow timers;
    workflow::StepMachine machine(timers.get(), host);
    timers.Route(&machine);
    machine.Make(slot, place);
    timers.RunUntilIdle(machine);
    return machine.LastOutcome() == workflow::Outcome::Succeeded ? kDone : kFailed;
}

int Execute(const Command& command, Console& console) {
    // --list only reads: it answers while the window runs.
    if (command.kind != Command::List && !single_instance::Claim()) {
        console.Err(single_instance::kRefusal);
        if (FindWindowW(ids::kForm1Class, nullptr))
            console.Err(L"Close Pennaway's window first, then run the command again.");
        return kFailed;
    }
    workflow::Place place;
    place.programFolder = paths::ProgramFolder();
    place.gameRoot = paths::GameRoot(place.programFolder);
    place.shortPath = runner::ToolPath;
    if (const auto missing = workflow::FirstMissingFile(place.gameRoot, place.programFolder)) {
        console.Err(L"Missing " + *missing);
        console.Err(workflow::kReinstall);
        return kFailed;
    }
    const auto c = catalogue::Catalogue::FromText(
        MString::ReadTextFile(place.InProgram(catalogue::kNamesFile)),
        MString::ReadTextFile(place.InProgram(catalogue::kDataFile)));
    if (command.kind == Command::List) return List(console, c);

    const auto name = OfferedName(c, command.name);
    catalogue::BackgroundEntry entry;
    if (!name || !c.Select(*name, entry)) {
        console.Err(L"No background is called \"" + command.name + L"\"; --list names them.");
        PrintUsage(console, true);
        return kUsage;
    }
    const catalogue::Selection slot = catalogue::MakeSelection(*name, entry);
    ConsoleHost host(console);
    if (command.kind == Command::Restore)
        return workflow::Restore(slot, place, host) == workflow::Outcome::Succeeded ? kDone
                                                                                    : kFailed;
    return MakeBackground(slot, place, command.picture, command.fit, host);
}

}  // namespace

int Run(int argc, wchar_t** argv) {
    // No system dialog either (a missing disk, say): the answer is the exit code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    Console console;
    std::vector<std::wstring> args;
    for (int i = 1; i < argc && argv; ++i) args.emplace_back(argv[i]);
    std::wstring why;
    const auto command = args.empty() ? std::nullopt : Parse(args, why);
    if (!command) {
        if (!why.empty()) console.Err(why);
        PrintUsage(console, true);
        return kUsage;
    }
    if (command->kind == Command::Help) {
        PrintUsage(console, false);
        return kDone;
    }
    // The engine reads some formats through the platform's COM picture objects.
    scoped::ComApartment com(COINIT_APARTMENTTHREADED);
    return Execute(*command, console);
}

}  // namespace command_line
