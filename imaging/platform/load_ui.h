// What the loaders need from the user interface: the message box in which the
// common loader shows an error the compression binding raised during the PNG
// attempt before it goes on with the other readers.
#pragma once

#include <string_view>

namespace load_ui {

// A modal message box with an OK button and the program's title (Windows);
// natively a line on the standard error stream.
void ShowError(std::string_view description);

}  // namespace load_ui
