// The loaders' message box in the portable build: the text goes to the
// standard error stream.
#include <cstdio>

#include "imaging/platform/load_ui.h"

namespace load_ui {

void ShowError(std::string_view description) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(description.size()), description.data());
}

}  // namespace load_ui
