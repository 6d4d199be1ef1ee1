// SaveTarget: the caller's array, or the file through the safe replacement.
#include "imaging/save_target.h"

#include <new>

#include "util/safe_replace.h"

// A file name takes precedence over the array. With neither target the result is False.
bool SaveTarget::Write(std::span<const std::uint8_t> bytes) {
    if (!fileName_.empty()) return safe_replace::Write(fileName_, bytes);
    if (outStream_ == nullptr) return false;
    try {
        outStream_->assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SaveTarget::Write(std::vector<std::uint8_t>&& bytes) {
    // The span overload handles the file and the missing target; only the array can take over the
    // buffer without copying.
    if (!fileName_.empty() || outStream_ == nullptr)
        return Write(std::span<const std::uint8_t>(bytes));
    *outStream_ = std::move(bytes);
    return true;
}
