// Until the ICO reader is part of the engine no bytes are taken as an icon
// or cursor file; the reader replaces this definition with its own.
#include "imaging/icon_entries.h"

bool ListIconEntries(std::span<const std::uint8_t> /*bytes*/, std::vector<IconEntry>& entries) {
    entries.clear();
    return false;
}
