/*
 * Gives errno codes as wide text, reading strerror's bytes as UTF-8.
 */
#include "util/system_error.h"

#include <cerrno>
#include <cstring>

#include "util/text.h"

namespace system_error {

std::wstring Text(unsigned long code) {
    return text::WideFromUtf8(std::strerror(static_cast<int>(code)));
}

std::wstring LastText() {
    return Text(static_cast<unsigned long>(errno));
}

}  // namespace system_error
