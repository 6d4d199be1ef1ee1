// The memory streams GDI+ decodes from and encodes into.
#include <cstring>

#include "imaging/platform/gdiplus_flat_win.h"
#include "imaging/platform/graphic_parsers_win.h"
#include "util/scoped_win.h"

namespace gdiplus_flat {

IStream* BytesToStream(std::span<const std::uint8_t> bytes, std::size_t start) {
    // A start at or past the end counts as no bytes: with 4 bytes, start 3 streams the last one,
    // while start 4 falls through to the empty stream instead of returning null.
    if (!bytes.empty() && start < bytes.size()) {
        return GraphicParsers::StreamOverCopy(bytes.subspan(start));
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    return stream;
}

bool StreamToBytes(IStream* stream, std::vector<std::uint8_t>& out) {
    if (stream == nullptr) return false;
    // The stream's own length: its memory block may be larger.
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        FAILED(GetHGlobalFromStream(stream, &memory))) {
        return false;
    }
    const auto length = static_cast<std::size_t>(stat.cbSize.QuadPart);
    // The copy below reads `length` bytes straight from the block, so a block smaller than the
    // reported length is refused.
    if (GlobalSize(memory) < length) return false;
    scoped::GlobalLocked locked(memory);
    if (locked.get() == nullptr) return false;
    try {
        out.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(out.data(), locked.get(), length);
    return true;
}

}  // namespace gdiplus_flat
