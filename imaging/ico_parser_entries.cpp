// The entries of an icon or cursor file, as the ICO reader's check lists them.
#include "imaging/ico_parser_entries.h"

#include "imaging/ico_parser.h"

bool ListIconEntries(std::span<const std::uint8_t> bytes, std::vector<IconEntry>& entries) {
    entries.clear();
    cICOparser reader;
    if (!reader.LoadStream(bytes, 32, 32, nullptr, 0, bytes.size(), 32, 0)) return false;
    for (std::int32_t i = 1; i <= reader.IconCount(); ++i)
        entries.push_back({reader.Width(i), reader.Height(i), reader.bitDepth(i)});
    return true;
}
