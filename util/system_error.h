// The system's own words for an error code (GetLastError on Windows, errno
// natively), as a short sentence without its final full stop.
#pragma once

#include <string>

namespace system_error {

std::wstring Text(unsigned long code);
// The text of the calling thread's last error.
std::wstring LastText();

}  // namespace system_error
