// Depth-first search for the first FSH bitmap through BIGs and RefPack.
#include "formats/nested.h"

#include <new>
#include <optional>

#include "formats/big.h"
#include "formats/refpack.h"

namespace nested {

// Walks nested BIG, RefPack and FSH data until it reaches a bitmap, and returns that with the
// names leading to it. FindFirstPicture makes one Search and calls Run, which looks at the leading
// bytes and then unpacks and calls itself, hands over to InBig, which calls Run for one member
// after another, or ends in InFsh. All levels draw on one byte budget through Spend, so the search
// as a whole is bounded and not just each stream. Errors from the readers are turned into this
// namespace's own on the way up.
const char* ErrorName(Error e) {
    switch (e) {
        case Error::Ok:
            return "ok";
        case Error::NotAContainer:
            return "neither a BIG archive nor an FSH picture";
        case Error::NoPicture:
            return "no picture found";
        case Error::DamagedBig:
            return "damaged BIG archive";
        case Error::DamagedFsh:
            return "damaged FSH file";
        case Error::DamagedRefPack:
            return "damaged RefPack (QFS) stream";
        case Error::UnsupportedCompression:
            return "unsupported EA compression";
        case Error::BadPicture:
            return "picture cannot be decoded";
        case Error::TooDeep:
            return "containers nested too deeply";
        case Error::TooLarge:
            return "data too large";
        case Error::OutOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

namespace {

// magic must have at least four characters. Data shorter than four bytes gives false before a
// missing byte is read.
bool StartsWith(std::span<const uint8_t> data, const char* magic) {
    for (size_t i = 0; i < 4; ++i)
        if (i >= data.size() || data[i] != static_cast<uint8_t>(magic[i])) return false;
    return true;
}

Error FromFsh(fsh::Error e) {
    switch (e) {
        case fsh::Error::TooLarge:
        case fsh::Error::TooManyEntries:
            return Error::TooLarge;
        case fsh::Error::OutOfMemory:
            return Error::OutOfMemory;
        case fsh::Error::BadRefPack:
            return Error::DamagedRefPack;
        case fsh::Error::UnsupportedCompression:
            return Error::UnsupportedCompression;
        // A new fsh::Error value counts as damage unless it gets a case of its own above.
        default:
            return Error::DamagedFsh;
    }
}

class Search {
   public:
    explicit Search(const Limits& limits) : limits_(limits) {}

    util::Result<Found, Error> Run(std::span<const uint8_t> data, unsigned depth) {
        // Unpacking and entering a BIG member each add one level. With maxDepth at 8, depths 0 to
        // 8 are searched and depth 9 is refused.
        if (depth > limits_.maxDepth) return Error::TooDeep;
        if (refpack::IsOtherEaCodec(data)) return Error::UnsupportedCompression;
        if (refpack::IsRefPack(data)) {
            // The declared size is charged before unpacking, so a stream that proves damaged later
            // has still used budget. An unreadable header charges nothing and is left for
            // Decompress to report.
            auto declared = refpack::DeclaredSize(data);
            if (declared && !Spend(*declared)) return Error::TooLarge;
            refpack::Limits unpackLimits{limits_.maxUnpackedBytes};
            auto unpacked = refpack::Decompress(data, unpackLimits);
            if (!unpacked) {
                if (unpacked.error() == refpack::Error::TooLarge) return Error::TooLarge;
                if (unpacked.error() == refpack::Error::OutOfMemory) return Error::OutOfMemory;
                return Error::DamagedRefPack;
            }
            // The inner Run reads a span into unpacked, which therefore has to stay alive in this
            // frame until it returns.
            return Run(unpacked.value(), depth + 1);
        }
        if (StartsWith(data, "BIGF") || StartsWith(data, "BIG4")) return InBig(data, depth);
        if (StartsWith(data, "SHPI")) return InFsh(data);
        return Error::NotAContainer;
    }

   private:
    util::Result<Found, Error> InFsh(std::span<const uint8_t> data) {
        // An FSH that came out of RefPack is charged a second time here: 10 MB of picture file
        // costs 20 MB of budget.
        if (!Spend(data.size())) return Error::TooLarge;
        auto file = fsh::Read(data, limits_.fsh);
        if (!file) return FromFsh(file.error());
        auto index = fsh::FirstBitmapEntry(*file);
        if (!index) return Error::NoPicture;
        auto picture = fsh::DecodeEntry(*file, *index, limits_.fsh);
        if (!picture) {
            const fsh::Error e = picture.error();
            if (e == fsh::Error::TooLarge) return Error::TooLarge;
            if (e == fsh::Error::OutOfMemory) return Error::OutOfMemory;
            return Error::BadPicture;
        }
        const auto& name = file->entries[*index].name;
        std::string text(name.begin(), name.end());
        // Cuts the trailing NULs. If the name is all NULs, find_last_not_of gives npos, npos + 1
        // wraps to 0 and the text becomes empty.
        text.erase(text.find_last_not_of('\0') + 1);
        return Found{std::move(picture.value()), {std::move(text)}};
    }

    util::Result<Found, Error> InBig(std::span<const uint8_t> data, unsigned depth) {
        auto dir = big::ReadDirectory(data);
        if (!dir) {
            if (dir.error() == big::Error::TooManyEntries) return Error::TooLarge;
            if (dir.error() == big::Error::OutOfMemory) return Error::OutOfMemory;
            return Error::DamagedBig;
        }
        if (!Spend(dir->directoryEnd)) return Error::TooLarge;
        std::optional<Error> firstFailure;
        for (const big::Entry& entry : dir->entries) {
            auto found = Run(big::EntryData(data, entry), depth + 1);
            if (found) {
                // Names are put in front while the recursion unwinds: InFsh returns {c}, the inner
                // BIG makes it {b, c}, the outer one {a, b, c}. A RefPack layer adds no name.
                found->path.insert(found->path.begin(), entry.name);
                return found;
            }
            const Error e = found.error();
            // Running out of memory, depth or budget ends the search; plain
            // files and damaged members are passed over.
            if (e == Error::OutOfMemory || e == Error::TooDeep || exhausted_) return e;
            // The first real failure in directory order is kept, and a later success still wins
            // over it.
            if (e != Error::NotAContainer && e != Error::NoPicture && !firstFailure)
                firstFailure = e;
        }
        return firstFailure.value_or(Error::NoPicture);
    }

    // spent_ grows only after this check, so it stays within maxTotalBytes and the subtraction
    // cannot wrap. A refused charge sets exhausted_ for good. InBig needs that flag because
    // TooLarge alone may also mean one member over its own limit, which does not stop the search.
    bool Spend(uint64_t bytes) {
        if (bytes > limits_.maxTotalBytes - spent_) {
            exhausted_ = true;
            return false;
        }
        spent_ += bytes;
        return true;
    }

    // Held by reference, so the caller's limits must outlive the Search; FindFirstPicture uses it
    // within a single expression.
    const Limits& limits_;
    uint64_t spent_ = 0;
    bool exhausted_ = false;
};

}  // namespace

util::Result<Found, Error> FindFirstPicture(std::span<const uint8_t> data, const Limits& limits) {
    try {
        return Search(limits).Run(data, 0);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
}

}  // namespace nested
