// The file access the suite's tools need, behind one small interface so that
// their runs are plain functions that tests can drive on any platform.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/fsh.h"

namespace suite {

// Paths are UTF-8 text, relative to the working directory or absolute, as the
// command line gave them.
class FileSystem {
   public:
    virtual ~FileSystem() = default;
    virtual bool Exists(const std::string& path) = 0;
    // The whole file, or nothing with the reason in `why`.
    virtual std::optional<std::vector<uint8_t>> Read(const std::string& path, std::string& why) = 0;
    // Writes a temporary file beside `path` and moves it into place once it is
    // complete: on failure the old file stays and no temporary is left behind.
    virtual bool Replace(const std::string& path, std::span<const uint8_t> bytes,
                         std::string& why) = 0;
    // The same for a file given in pieces, one after another; by default
    // they are joined first.
    virtual bool ReplacePieces(const std::string& path,
                               std::span<const std::span<const uint8_t>> pieces, std::string& why);
    // A picture file (PNG or BMP) as straight 8-bit BGRA, rows top first.
    virtual std::optional<fsh::Picture> ReadPicture(const std::string& path, std::string& why) = 0;
};

// Reads a picture file into straight BGRA, or gives nothing with the reason.
using PictureReader = std::optional<fsh::Picture> (*)(const std::string& path, std::string& why);

// The folder of the working directory and the platform's own file system.
// Natively a name that misses is looked up again ignoring letter case, as the
// Windows file system does. Pictures are read by the reader it is given; a
// tool given none takes no pictures.
class DiskFileSystem : public FileSystem {
   public:
    explicit DiskFileSystem(PictureReader pictures = nullptr) : pictures_(pictures) {}
    bool Exists(const std::string& path) override;
    std::optional<std::vector<uint8_t>> Read(const std::string& path, std::string& why) override;
    bool Replace(const std::string& path, std::span<const uint8_t> bytes,
                 std::string& why) override;
    bool ReplacePieces(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                       std::string& why) override;
    std::optional<fsh::Picture> ReadPicture(const std::string& path, std::string& why) override {
        if (pictures_) return pictures_(path, why);
        why = "this tool reads no picture files";
        return std::nullopt;
    }

   private:
    PictureReader pictures_;
};

}  // namespace suite
