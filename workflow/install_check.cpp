/*
 * Builds the eight paths by plain joining and touches no disk.
 */
#include "workflow/install_check.h"

namespace workflow {

std::array<std::wstring, 8> RequiredFiles(const std::wstring& gameRoot,
                                          const std::wstring& programFolder) {
    // The game root brings its own trailing backslash, the program folder has none, so only the
    // latter gets a separator.
    return {
        gameRoot + L"TOLV\\glazier.exe", gameRoot + L"TOLV\\stower.exe",
        gameRoot + L"TOLV\\peeker.exe",  gameRoot + L"data\\fifa.fat",
        gameRoot + L"fifa10.exe",        gameRoot + L"data\\cmn\\fifa.db",
        programFolder + L"\\name.ini",   programFolder + L"\\data.ini",
    };
}

}  // namespace workflow
