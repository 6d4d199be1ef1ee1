// glazier.exe: the suite's console tool; its runs are in tools/suite/runs.h.
#include "tools/suite/picture_file_win.h"
#include "tools/suite/runs.h"
#include "tools/suite/text_win.h"

int wmain(int argc, wchar_t** argv) {
    suite::DiskFileSystem disk(suite::ReadPictureFileUtf8);
    const suite::Outcome outcome = suite::RunGlazier(suite::CommandArguments(argc, argv), disk);
    if (!outcome.message.empty()) suite::PrintErrorLine(outcome.message);
    return outcome.code;
}
