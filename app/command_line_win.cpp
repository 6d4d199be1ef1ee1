/*
 * Turns the program's arguments into one command and carries it out with its texts on the console.
 * Run has the whole argument line checked first, by Parse and for --make by ParsePlacement, so
 * wrong arguments and --help are answered before the single-instance name is claimed or a file is
 * read. Execute then claims that name (--list goes without), checks that the needed files are
 * there, loads the catalogue and looks up the background. The work itself is done by the
 * workflows, which report back through ConsoleHost, and their outcome becomes the exit code.
 */
#include "app/command_line_win.h"

#include <windows.h>

#include <charconv>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "app/console_win.h"
#include "app/control_ids.h"
#include "app/paths_win.h"
#include "app/single_instance_win.h"
#include "catalogue/catalogue.h"
#include "imaging/alpha_dib.h"
#include "imaging/pixels/fit.h"
#include "util/MString.h"
#include "util/scoped_win.h"
#include "util/text.h"
#include "workflow/install_check.h"
#include "workflow/intake_win.h"
#include "workflow/simple_workflows_win.h"
#include "workflow/step_machine_win.h"
#include "workflow/timer_window_win.h"
#include "workflow/tool_runner_win.h"

namespace command_line {
namespace {

// Plain text, not tied to the parser: an option or mode changed in Parse or ParsePlacement has to
// be changed here too. The ranges named here are enforced by fit::PlacementOutOfRange.
constexpr const wchar_t* kUsageLines[] = {
    L"Usage:",
    L"  Pennaway.exe --make \"<background name>\" <picture file>",
    L"               [--fit [fill|fit|stretch]] [--at X,Y] [--zoom Z]",
    L"      takes the picture for that background (PNG, BMP, JPEG, GIF, TGA, WebP",
    L"      or what Windows has a codec for, of its exact size; with --fit a",
    L"      picture of any size, placed in it) and builds and installs the",
    L"      background. The part of the background the game shows gets the",
    L"      picture: fill (the default) covers it, fit shows the whole picture",
    L"      over a soft, blurred copy of itself, stretch stretches the picture",
    L"      to it. --at X,Y puts the picture's point X % of its width across and",
    L"      Y % of its height down (0 to 100, default 50,50) at its centre, as",
    L"      far as the picture's edges allow; --zoom Z enlarges it (1 to 8 for",
    L"      fill, 0.25 to 8 for fit, default 1). Neither applies to stretch.",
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
    // Stop and Warning texts go to stderr, other icons to stdout, so redirecting stdout leaves the
    // errors on the console.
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
        // Only the text printed last counts: A, A, B, A comes out as A, B, A. As last_ starts
        // empty, an empty first text prints nothing.
        if (text == last_) return;
        last_ = text;
        size_t start = 0;
        for (;;) {
            const size_t end = text.find(L'\n', start);
            // On the last line end is npos, and npos - start is still more than what remains, so
            // substr takes the rest. "a\nb" gives "a" from 0 to 1, then "b" from 2 on; a text that
            // ends in a line feed gives an empty last line.
            const std::wstring line = text.substr(start, end - start);
            error ? console_.Err(line) : console_.Out(line);
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
    }
    // Not owned: the console has to outlive the host. Run's local one does, as it lives until
    // Execute has returned.
    Console& console_;
    std::wstring last_;
};

// Restore fills only the name, Make the name and the picture; List and Help leave both empty.
// ParsePlacement sets fit and placement.
struct Command {
    enum Kind { Make, Restore, List, Help } kind;
    std::wstring name, picture;
    bool fit = false;  // --make's --fit: a picture of another size is placed
    fit::Placement placement;
};

// A number as the command line writes it ("0.25", "50"): digits with a
// point, nothing else.
std::optional<double> Number(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        // Keeps out what from_chars would otherwise read, such as "inf", "nan" or "1e5", and makes
        // the cast to char lossless. A minus passes, so "-5" is a number here and the range check
        // in ParsePlacement has to judge it.
        if (!(c >= L'0' && c <= L'9') && c != L'.' && c != L'-') return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // from_chars stops at the first character that does not fit: "1.2.3" gives 1.2 with end at the
    // second point. Only a text read to its very end counts as a number.
    if (ec != std::errc{} || end != narrow.data() + narrow.size() || narrow.empty())
        return std::nullopt;
    return value;
}

// --make's options after the name and the picture: --fit [mode], --at X,Y,
// --zoom Z, each once. False with what was wrong in `why`.
bool ParsePlacement(const std::vector<std::wstring>& options, Command& command, std::wstring& why) {
    // Placement holds defaults, so its values cannot tell whether --at or --zoom was given; these
    // flags can. For --fit, command.fit serves the same purpose.
    bool at = false, zoom = false;
    for (size_t i = 0; i < options.size(); ++i) {
        const std::wstring& option = options[i];
        // An argument that begins with "--" is the next option, not a value: in "--fit --at 50,30"
        // the mode keeps its default. A single dash still makes a value, as in "--zoom -1".
        const bool hasValue = i + 1 < options.size() && options[i + 1].rfind(L"--", 0) != 0;
        if ((option == L"--fit" && command.fit) || (option == L"--at" && at) ||
            (option == L"--zoom" && zoom)) {
            why = option + L" is given twice.";
            return false;
        }
        if (option == L"--fit") {
            command.fit = true;
            if (!hasValue) continue;
            const std::wstring& mode = options[++i];
            if (mode == L"fill") {
                command.placement.mode = fit::Mode::Fill;
            } else if (mode == L"fit") {
                command.placement.mode = fit::Mode::Fit;
            } else if (mode == L"stretch") {
                command.placement.mode = fit::Mode::Stretch;
            } else {
                why = L"--fit takes fill, fit or stretch, not \"" + mode + L"\".";
                return false;
            }
        } else if (option == L"--at") {
            at = true;
            // Taking the value moves i past it, or the loop would read "50,30" as an option next.
            const std::wstring value = hasValue ? options[++i] : L"";
            const size_t comma = value.find(L',');
            // With "30,70" the comma is at 2, so x comes from "30" and y from "70". Without a
            // comma x takes the whole text and y is nothing; in "1,2,3" y would be "2,3", which
            // Number refuses.
            const auto x = Number(value.substr(0, comma));
            const auto y =
                comma == std::wstring::npos ? std::nullopt : Number(value.substr(comma + 1));
            if (!x || !y) {
                why = L"--at takes X,Y: two numbers from 0 to 100, such as 50,30.";
                return false;
            }
            command.placement.x = *x;
            command.placement.y = *y;
        } else if (option == L"--zoom") {
            zoom = true;
            const auto z = hasValue ? Number(options[++i]) : std::nullopt;
            if (!z) {
                why = L"--zoom takes a number, such as 1.5.";
                return false;
            }
            command.placement.zoom = *z;
        } else {
            why = L"Unknown option: " + option;
            return false;
        }
    }
    // Checked after the loop because options may come in any order: --at may stand before the
    // --fit it needs.
    if ((at || zoom) && !command.fit) {
        why = std::wstring(at ? L"--at" : L"--zoom") + L" needs --fit.";
        return false;
    }
    if ((at || zoom) && command.placement.mode == fit::Mode::Stretch) {
        why = std::wstring(at ? L"--at" : L"--zoom") + L" does not apply to --fit stretch.";
        return false;
    }
    // A null result means the placement is accepted. Without --fit this runs on the untouched
    // defaults. The message is made into a sentence by a capital first letter and a full stop.
    if (const char* range = fit::PlacementOutOfRange(command.placement)) {
        std::wstring line = text::WideFromUtf8(range);
        line[0] = static_cast<wchar_t>(towupper(line[0]));
        why = line + L".";
        return false;
    }
    return true;
}

// The command, or nothing with what was wrong in `why`.
std::optional<Command> Parse(const std::vector<std::wstring>& args, std::wstring& why) {
    // args must not be empty, as args[0] is read at once; Run sees to that. `wanted` completes the
    // sentence "<option> takes ...".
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
    for (const Form& form : kForms) {
        if (args[0] != form.option) continue;
        // --make's name and picture may be followed by its placement.
        size_t given = args.size() - 1;
        // Counts at most two arguments and stops at the first with "--", so --make "X" --fit gives
        // 1 and is refused for its missing picture rather than taking --fit as a file name. What
        // follows the two is left to ParsePlacement.
        if (form.kind == Command::Make) {
            given = 0;
            while (given < 2 && given + 1 < args.size() && args[given + 1].rfind(L"--", 0) != 0)
                ++given;
        }
        if (given != form.arguments || (form.kind != Command::Make && args.size() - 1 != given)) {
            why = std::wstring(form.option) + L" takes " + form.wanted + L".";
            return std::nullopt;
        }
        // The count check above makes args[1] and args[2] exist wherever they are read, and
        // begin() + 3 valid for --make. The values follow the order of Command's members.
        Command command{form.kind,
                        form.arguments > 0 ? args[1] : L"",
                        form.arguments > 1 ? args[2] : L"",
                        false,
                        {}};
        if (form.kind == Command::Make &&
            !ParsePlacement({args.begin() + 3, args.end()}, command, why))
            return std::nullopt;
        return command;
    }
    why = L"Unknown option: " + args[0];
    return std::nullopt;
}

// Usage goes to stderr after wrong arguments and to stdout when --help asked for it, so it can be
// redirected to a file.
void PrintUsage(Console& console, bool error) {
    for (const wchar_t* line : kUsageLines) error ? console.Err(line) : console.Out(line);
}

// The name as the player typed it, matched against the offered names
// without regard to case; the catalogue's own spelling when found.
std::optional<std::wstring> OfferedName(const catalogue::Catalogue& c, const std::wstring& name) {
    // Equal length plus a matching start means equal but for case. Without the length test the
    // beginning of a longer name would match it, and an empty name would match the first one
    // offered.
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
        // A name without a usable entry is still listed, only without its size. The entry is new
        // in each round, so no slot carries over from the name before.
        console.Out(c.Select(name, entry) ? name + L" (" + SizeText(entry) + L")" : name);
    }
    return kDone;
}

int MakeBackground(const catalogue::Selection& slot, const workflow::Place& place,
                   const Command& command, ConsoleHost& host) {
    cAlphaDIB image;  // shows no message box: only the window asks the engine for those
    const workflow::Taken taken = workflow::TakePicture(
        image, command.picture, slot, place, host,
        command.fit ? workflow::OtherSize::Fit : workflow::OtherSize::Refuse, command.placement);
    // The hint is for a picture refused for its size alone; with --fit given it would be
    // pointless.
    if (taken == workflow::Taken::WrongSize && !command.fit)
        host.Tell(L"Add --fit to fit the picture to the background.", workflow::Icon::Stop);
    if (taken != workflow::Taken::Yes) return kFailed;
    // The machine works on the timer window's handle, so the window is made first and, in reverse
    // order, destroyed last. The machine is routed before Make starts it, and its outcome is read
    // only once RunUntilIdle has returned.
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
        // The name may also be held by another command that has no window, so the advice to close
        // the window is given only when one is found.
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
    // A name not offered and a name without an entry get the same answer. The order matters: *name
    // may be read only once name is known to hold a value.
    if (!name || !c.Select(*name, entry)) {
        console.Err(L"No background is called \"" + command.name + L"\"; --list names them.");
        PrintUsage(console, true);
        return kUsage;
    }
    const catalogue::Selection slot = catalogue::MakeSelection(*name, entry);
    ConsoleHost host(console);
    // Only Restore and Make get this far, as List has returned above and Help in Run. A new kind
    // of command needs its own branch before this, or it would be run as Make.
    if (command.kind == Command::Restore)
        return workflow::Restore(slot, place, host) == workflow::Outcome::Succeeded ? kDone
                                                                                    : kFailed;
    return MakeBackground(slot, place, command, host);
}

}  // namespace

int Run(int argc, wchar_t** argv) {
    // No system dialog either (a missing disk, say): the answer is the exit code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    Console console;
    std::vector<std::wstring> args;
    for (int i = 1; i < argc && argv; ++i) args.emplace_back(argv[i]);
    std::wstring why;
    // With no arguments `why` stays empty, so only the usage is printed, and the exit code is
    // kUsage as for wrong ones.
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
