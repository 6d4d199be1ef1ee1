/*
 * Walks the required paths in order and stops at the first that fails.
 */
#include "util/MString.h"
#include "workflow/install_check.h"

namespace workflow {

std::optional<std::wstring> FirstMissingFile(const std::wstring& gameRoot,
                                             const std::wstring& programFolder) {
    // With an empty root the paths would be relative and tested against the current directory.
    for (const std::wstring& path : RequiredFiles(gameRoot, programFolder))
        if (gameRoot.empty() || !MString::IsPlainFile(path)) return path;
    return std::nullopt;
}

}  // namespace workflow
