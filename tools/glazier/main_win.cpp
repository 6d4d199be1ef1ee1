// glazier.exe: the suite's console tool; its runs are in tools/suite/runs.h.
#include "tools/suite/runs.h"
#include "tools/suite/text_win.h"

int wmain() {
    suite::DiskFileSystem disk;
    const suite::Outcome outcome = suite::RunGlazier(suite::CommandArguments(), disk);
    if (!outcome.message.empty()) suite::PrintErrorLine(outcome.message);
    return outcome.code;
}
