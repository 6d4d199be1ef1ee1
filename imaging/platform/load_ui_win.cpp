// The loaders' message box on Windows.
#include <windows.h>

#include <string>

#include "imaging/platform/load_ui.h"
#include "util/text.h"

namespace load_ui {

void ShowError(std::string_view description) {
    const std::wstring message = text::WideFromUtf8(description);
    MessageBoxW(nullptr, message.c_str(), L"Pennaway", MB_OK);
}

}  // namespace load_ui
