/*
 * Turns the argument list of either console tool into one edit of an archive or container and an
 * Outcome for the process to report. RunGlazier and RunStower pick the case by switch letter,
 * check the argument count, load what they need into memory, edit that copy and store it as the
 * last step. The loaders and ReadFrames hand back a Step, whose failure the caller returns at
 * once, so a run that stops before storing has written nothing. Picture runs pass through
 * LoadContainer, ReadFrames and PutFrames; archive runs pass through LoadArchive and StoreArchive,
 * while the export goes by the archive's directory.
 */
#include "tools/suite/runs.h"

#include <cctype>
#include <optional>
#include <utility>

#include "formats/big.h"
#include "formats/fsh.h"

namespace suite {
namespace {

using Bytes = std::vector<uint8_t>;

Outcome Usage(const char* tool, const std::string& what) {
    return {kUsage, std::string(tool) + ": " + what};
}

Outcome Failed(const char* tool, const std::string& what) {
    return {kFailed, std::string(tool) + ": " + what};
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// "-c", "/C" ...: the tools take either lead character and either case.
std::optional<char> Switch(const std::string& arg) {
    // Exactly two characters, so "-cx" and "--c" are no switches and lead to the usage text.
    if (arg.size() != 2 || (arg[0] != '-' && arg[0] != '/')) return std::nullopt;
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a UTF-8
    // byte can be.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
}

// Errors travel as the Outcome to return; a run stops at the first one.
template <class T>
struct Step {
    // Filled on success and empty on failure, so ok() must be checked before it is dereferenced.
    // `failure` means something only when this is empty.
    std::optional<T> value;
    Outcome failure;
    bool ok() const { return value.has_value(); }
};

// Reads a whole file into memory. `role` is the word the message uses for the file, as in "cannot
// read template 'x': ...".
Step<Bytes> ReadFile(const char* tool, FileSystem& fs, const std::string& path, const char* role) {
    std::string why;
    auto bytes = fs.Read(path, why);
    if (!bytes)
        return {std::nullopt,
                Failed(tool, std::string("cannot read ") + role + " " + Quoted(path) + ": " + why)};
    return {std::move(bytes), {}};
}

// An archive whose members borrow their bytes from the file read: moving
// the file keeps its buffer, and with it what the members point at.
struct LoadedArchive {
    Bytes file;
    big::Archive archive;
};

Step<LoadedArchive> LoadArchive(const char* tool, FileSystem& fs, const std::string& path,
                                bool createWhenMissing) {
    // A missing archive starts out empty in memory only; nothing appears on disk until
    // StoreArchive runs. A file that exists but cannot be read is still a failure, so it is not
    // mistaken for a new archive.
    if (createWhenMissing && !fs.Exists(path)) return {LoadedArchive{{}, big::NewArchive()}, {}};
    auto bytes = ReadFile(tool, fs, path, "archive");
    if (!bytes.ok()) return {std::nullopt, bytes.failure};
    // The bytes move into `loaded` before the archive is parsed, because the members will point
    // into loaded.file and need that buffer to live as long as they do.
    LoadedArchive loaded{std::move(*bytes.value), {}};
    auto archive = big::LoadBorrowing(loaded.file);
    if (!archive)
        return {std::nullopt,
                Failed(tool, "archive " + Quoted(path) +
                                 " is not a usable BIG file: " + big::ErrorName(archive.error()))};
    loaded.archive = std::move(archive).value();
    // Moved, not copied: a copy would get a new file buffer while its members went on pointing at
    // the old one, which is freed on return.
    return {std::move(loaded), {}};
}

enum class WhenSame { Write, Leave };

// Written in pieces, straight from the members' bytes. An archive that
// would come out byte for byte as it is may be left alone.
Outcome StoreArchive(const char* tool, FileSystem& fs, const std::string& path,
                     const LoadedArchive& loaded, WhenSame whenSame = WhenSame::Write) {
    // The layout is worked out before the disk is touched, so an archive that cannot be laid out
    // leaves the file as it was. The pieces refer to the members' bytes, so `loaded` has to
    // outlive the write.
    auto layout = big::LayOut(loaded.archive);
    if (!layout)
        return Failed(
            tool, "cannot lay out archive " + Quoted(path) + ": " + big::ErrorName(layout.error()));
    // Compares with the bytes as they were loaded, not with the disk as it is now. A match counts
    // as success without a write.
    if (whenSame == WhenSame::Leave && layout->Matches(loaded.file)) return {};
    std::string why;
    if (!fs.ReplacePieces(path, layout->All(), why))
        return Failed(tool, "cannot write " + Quoted(path) + ": " + why);
    return {};
}

// Reads and parses an FSH file. The raw bytes are local and end with this call, so the File handed
// back must not point into them.
Step<fsh::File> LoadContainer(const char* tool, FileSystem& fs, const std::string& path,
                              const char* role) {
    auto bytes = ReadFile(tool, fs, path, role);
    if (!bytes.ok()) return {std::nullopt, bytes.failure};
    auto file = fsh::Read(*bytes.value);
    if (!file)
        return {std::nullopt, Failed(tool, std::string(role) + " " + Quoted(path) +
                                               " is not a usable FSH container: " +
                                               fsh::ErrorName(file.error()))};
    return {std::move(file).value(), {}};
}

Outcome StoreContainer(const char* tool, FileSystem& fs, const std::string& path,
                       const fsh::File& file) {
    std::string why;
    bool written = false;
    // Only a plain container can go out block by block; the other packings are first built as one
    // buffer by fsh::Write. Both branches leave their result in `written` and `why` for the shared
    // check below.
    if (file.packing == fsh::Packing::Plain) {
        // Written in pieces, straight from the blocks.
        auto layout = fsh::LayOut(file);
        if (!layout)
            return Failed(tool, "cannot lay out container " + Quoted(path) + ": " +
                                    fsh::ErrorName(layout.error()));
        written = fs.ReplacePieces(path, layout->All(), why);
    } else {
        auto bytes = fsh::Write(file);
        if (!bytes)
            return Failed(tool, "cannot lay out container " + Quoted(path) + ": " +
                                    fsh::ErrorName(bytes.error()));
        written = fs.Replace(path, *bytes, why);
    }
    if (!written) return Failed(tool, "cannot write " + Quoted(path) + ": " + why);
    return {};
}

// Pictures paired with entry names, all read before anything is changed.
struct Frame {
    fsh::Name name;
    fsh::Picture picture;
    // The picture's path, kept only for the error message in PutFrames.
    std::string source;
};

// `pairs` alternates picture path and entry name. A path left over at the end without a name would
// be skipped silently, so callers check the count first.
Step<std::vector<Frame>> ReadFrames(const char* tool, FileSystem& fs,
                                    const std::vector<std::string>& pairs) {
    std::vector<Frame> frames;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto name = fsh::MakeName(pairs[i + 1]);
        // An empty name is refused on its own, whatever MakeName makes of it. The name is checked
        // before its picture is read, so a bad ID costs no decoding of that picture.
        if (!name || pairs[i + 1].empty())
            return {std::nullopt, Usage(tool, "entry name " + Quoted(pairs[i + 1]) +
                                                  " must be one to four characters")};
        std::string why;
        auto picture = fs.ReadPicture(pairs[i], why);
        if (!picture)
            return {std::nullopt,
                    Failed(tool, "cannot read picture " + Quoted(pairs[i]) + ": " + why)};
        frames.push_back({*name, std::move(*picture), pairs[i]});
    }
    return {std::move(frames), {}};
}

// The pictures' buffers become the bitmap blocks.
Outcome PutFrames(const char* tool, FileSystem& fs, fsh::File file, std::vector<Frame> frames,
                  const std::string& out) {
    // Pictures go in by argument order. `file` is this function's own copy, so a failure halfway
    // drops the edits already made and the output is not written.
    for (Frame& frame : frames) {
        const fsh::Error e =
            fsh::ReplacePictureAdopting(file, frame.name, std::move(frame.picture));
        if (e != fsh::Error::Ok)
            return Failed(tool, "cannot put picture " + Quoted(frame.source) +
                                    " into the container: " + fsh::ErrorName(e));
    }
    return StoreContainer(tool, fs, out, file);
}

// Usage puts the tool's name in front, so the line shown starts "glazier: usage: glazier -c ...".
constexpr const char* kGlazierUsage =
    "usage: glazier -c TEMPLATE OUT PICTURE ID | -r CONTAINER PICTURE ID ... | "
    "-p ARCHIVE FILE ... | -d ARCHIVE NAME ...";
constexpr const char* kStowerUsage =
    "usage: stower /i ARCHIVE FILE NAME | /r ARCHIVE | /e ARCHIVE NAME OUT";

}  // namespace

// Joins the pieces in order and passes them to Replace as one buffer, which costs a second copy of
// the whole content in memory while it runs.
bool FileSystem::ReplacePieces(const std::string& path,
                               std::span<const std::span<const uint8_t>> pieces, std::string& why) {
    Bytes whole;
    for (const auto piece : pieces) whole.insert(whole.end(), piece.begin(), piece.end());
    return Replace(path, whole, why);
}

// Cuts after the last backslash, slash or colon: "C:\art\a.fsh" and "C:a.fsh" both give "a.fsh". A
// path that ends in a separator gives an empty name.
std::string BaseName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

Outcome RunGlazier(const std::vector<std::string>& args, FileSystem& fs) {
    const char* tool = "glazier";
    const auto sw = args.empty() ? std::nullopt : Switch(args[0]);
    if (!sw) return Usage(tool, kGlazierUsage);
    // Reached only with a switch present, so args is not empty and begin() + 1 is valid. From here
    // on, rest[0] is the first argument after the switch.
    const std::vector<std::string> rest(args.begin() + 1, args.end());

    switch (*sw) {
        case 'c': {
            if (rest.size() != 4) return Usage(tool, "-c takes TEMPLATE OUT PICTURE ID");
            // The picture is read before the template, so when both are bad the picture's error is
            // the one reported. The result goes to OUT, rest[1], and the template is only read.
            auto frames = ReadFrames(tool, fs, {rest[2], rest[3]});
            if (!frames.ok()) return frames.failure;
            auto file = LoadContainer(tool, fs, rest[0], "template");
            if (!file.ok()) return file.failure;
            return PutFrames(tool, fs, std::move(*file.value), std::move(*frames.value), rest[1]);
        }
        case 'r': {
            // One container plus whole pairs makes an odd count: 3, 5, 7 and so on. That also
            // keeps the list given to ReadFrames even.
            if (rest.size() < 3 || rest.size() % 2 != 1)
                return Usage(tool, "-r takes CONTAINER and pairs of PICTURE ID");
            auto file = LoadContainer(tool, fs, rest[0], "container");
            if (!file.ok()) return file.failure;
            auto frames = ReadFrames(tool, fs, {rest.begin() + 1, rest.end()});
            if (!frames.ok()) return frames.failure;
            return PutFrames(tool, fs, std::move(*file.value), std::move(*frames.value), rest[0]);
        }
        case 'p': {
            if (rest.size() < 2) return Usage(tool, "-p takes ARCHIVE and one or more FILE");
            auto archive = LoadArchive(tool, fs, rest[0], /*createWhenMissing=*/true);
            if (!archive.ok()) return archive.failure;
            // The files are added to the archive in memory and stored once after the loop, so one
            // unreadable file leaves the archive on disk without the others too.
            for (size_t i = 1; i < rest.size(); ++i) {
                auto data = ReadFile(tool, fs, rest[i], "file");
                if (!data.ok()) return data.failure;
                // Folders are dropped from the entry name, so "a\x.fsh" and "b\x.fsh" are both put
                // under "x.fsh".
                const std::string name = BaseName(rest[i]);
                const big::Error e = big::Put(archive.value->archive, name, std::move(*data.value));
                if (e != big::Error::Ok)
                    return Failed(tool, "cannot pack " + Quoted(name) + ": " + big::ErrorName(e));
            }
            return StoreArchive(tool, fs, rest[0], *archive.value);
        }
        case 'd': {
            if (rest.size() < 2) return Usage(tool, "-d takes ARCHIVE and one or more NAME");
            auto archive = LoadArchive(tool, fs, rest[0], /*createWhenMissing=*/false);
            if (!archive.ok()) return archive.failure;
            for (size_t i = 1; i < rest.size(); ++i) {
                // The first name that is not in the archive ends the run, and removals already
                // made are lost with the copy in memory.
                const big::Error e = big::Remove(archive.value->archive, rest[i]);
                if (e == big::Error::NotFound)
                    return Failed(
                        tool, "archive " + Quoted(rest[0]) + " holds no entry " + Quoted(rest[i]));
                if (e != big::Error::Ok)
                    return Failed(tool,
                                  "cannot remove " + Quoted(rest[i]) + ": " + big::ErrorName(e));
            }
            return StoreArchive(tool, fs, rest[0], *archive.value);
        }
        default:
            return Usage(tool, kGlazierUsage);
    }
}

Outcome RunStower(const std::vector<std::string>& args, FileSystem& fs) {
    const char* tool = "stower";
    const auto sw = args.empty() ? std::nullopt : Switch(args[0]);
    if (!sw) return Usage(tool, kStowerUsage);
    const std::vector<std::string> rest(args.begin() + 1, args.end());

    switch (*sw) {
        case 'i': {
            if (rest.size() != 3) return Usage(tool, "/i takes ARCHIVE FILE NAME");
            // Unlike glazier's -p, the archive must already exist here; a mistyped path is an
            // error and does not start a new archive.
            auto archive = LoadArchive(tool, fs, rest[0], /*createWhenMissing=*/false);
            if (!archive.ok()) return archive.failure;
            auto data = ReadFile(tool, fs, rest[1], "file");
            if (!data.ok()) return data.failure;
            // The name is used as given, without BaseName, so an entry may be stored under a
            // different name than its file.
            const big::Error e = big::Put(archive.value->archive, rest[2], std::move(*data.value));
            if (e != big::Error::Ok)
                return Failed(tool, "cannot import " + Quoted(rest[2]) + ": " + big::ErrorName(e));
            return StoreArchive(tool, fs, rest[0], *archive.value);
        }
        case 'r': {
            if (rest.size() != 1) return Usage(tool, "/r takes ARCHIVE");
            auto archive = LoadArchive(tool, fs, rest[0], /*createWhenMissing=*/false);
            if (!archive.ok()) return archive.failure;
            // The last run of a build, usually on an archive already in order.
            return StoreArchive(tool, fs, rest[0], *archive.value, WhenSame::Leave);
        }
        case 'e': {
            if (rest.size() != 3) return Usage(tool, "/e takes ARCHIVE NAME OUT");
            auto bytes = ReadFile(tool, fs, rest[0], "archive");
            if (!bytes.ok()) return bytes.failure;
            // Export needs no editable archive: the directory is enough to find the entry. `bytes`
            // stays in scope until the write is done, since the entry's data is taken from it.
            const auto dir = big::ReadDirectory(*bytes.value);
            if (!dir)
                return Failed(tool, "archive " + Quoted(rest[0]) + " is not a usable BIG file: " +
                                        big::ErrorName(dir.error()));
            const auto index = big::FindEntry(*dir, rest[1]);
            if (!index)
                return Failed(tool,
                              "archive " + Quoted(rest[0]) + " holds no entry " + Quoted(rest[1]));
            const auto data = big::EntryData(*bytes.value, dir->entries[*index]);
            std::string why;
            if (!fs.Replace(rest[2], data, why))
                return Failed(tool, "cannot write " + Quoted(rest[2]) + ": " + why);
            return {};
        }
        default:
            return Usage(tool, kStowerUsage);
    }
}

}  // namespace suite
