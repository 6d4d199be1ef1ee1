// A write into the game's or the program's folders that Windows refuses for
// lack of rights: a game under "Program Files" lets only an administrator
// change its files. The workflows ask this after a write has failed, and
// then say which folder it is and what to do instead of the bare reason.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "workflow/host.h"

namespace workflow {

// The first of the folders (or, for one that does not exist, its nearest
// existing parent) in which this process may not make a new file; nothing
// when it may write in all of them.
std::optional<std::wstring> FolderRefusingWrites(std::initializer_list<std::wstring> folders);

// The folder that holds a file (no trailing backslash).
std::wstring FolderOf(const std::wstring& path);

// What failed, then which folder may not be written and that Pennaway must
// be started as administrator.
std::wstring AdministratorNeeded(const std::wstring& failure, const std::wstring& folder);

// Tells a failed write: as a lack of rights when one of the folders it
// wrote into refuses new files, else as it is, with the stop icon.
void TellWriteFailure(Host& host, const std::wstring& failure,
                      std::initializer_list<std::wstring> folders);

}  // namespace workflow
