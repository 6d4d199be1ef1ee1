// The loaders' message box in the portable build: the text goes to the
// standard error stream. The Windows build uses alpha_dib_load_win.cpp.
#ifndef _WIN32

#include <cstdio>

#include "imaging/alpha_dib_load.h"

namespace load_ui {

void ShowError(std::string_view description) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(description.size()), description.data());
}

}  // namespace load_ui

#endif  // !_WIN32
