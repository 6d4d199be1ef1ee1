// imgcli: `info FILE`, `dump FILE OUT` and `convert IN OUT [--format F]
// [options] [operations]` on the image engine. Pictures are loaded as the
// application loads them (LoadPicture_File, icons of 256 x 256 at 32 bits);
// JPEGs and TIFFs are turned upright by their EXIF orientation; the
// operations (operations.h) change them in order before they are saved.
#include "tools/imgcli/imgcli.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/bmp_parser.h"
#include "imaging/gif_parser.h"
#include "tools/imgcli/operations.h"
#include "util/safe_replace.h"
#include "util/text.h"

namespace imgcli {

namespace {

// Runs one command on one picture and turns the result into an exit code. Run picks the command by
// its name and argument count; info and dump load the picture and report on it. Convert first
// reads its options into local settings and a list of operations, then loads the picture, applies
// the list in order and saves in the chosen format. A bad option therefore ends with code 2 before
// the input is opened, while load, operation and write failures end with code 1.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: imgcli info FILE\n"
    "       imgcli dump FILE OUT\n"
    "       imgcli convert IN OUT [--format png|bmp|tga|gif|jpg] [--keep32] [--fill RRGGBB]\n"
    "                      [--quality 1-100] [--palette exact|adaptive|fixed]\n"
    "                      [--tolerance 0-255] [--rle]\n"
    "                      [--reduce] [operations]\n"
    "       imgcli --help\n";

int Usage(std::FILE* err) {
    std::fputs(kUsageText, err);
    return kUsage;
}

// A command line that makes no sense, in one line.
int BadArgument(std::FILE* err, const std::string& message) {
    // The message goes through %s because it can quote the user's argument, where a percent sign
    // must not be read as a format.
    std::fprintf(err, "%s\n", message.c_str());
    return kUsage;
}

// Hands back the failure code, so callers report and leave in one statement.
int Fail(std::FILE* err, const char* what, std::wstring_view name) {
    std::fprintf(err, "imgcli: %s: %s\n", what, text::Utf8FromWide(name).c_str());
    return kFailed;
}

// What a window would show in a message box goes to the error stream. A
// JPEG or TIFF is turned upright by its EXIF orientation, as LOAD turns it.
bool Load(cAlphaDIB& dib, const std::wstring& name) {
    dib.ExifUpright(true);
    const bool loaded = dib.LoadPicture_File(name, 256, 256, false, 32);
    if (!dib.LoadErrorMessage().empty()) {
        std::fprintf(stderr, "imgcli: %s: %s\n", dib.LoadErrorMessage().c_str(),
                     text::Utf8FromWide(name).c_str());
    }
    return loaded;
}

// A picture that did not load: why, on the error stream.
int LoadFailed(std::FILE* err, const cAlphaDIB& dib, std::wstring_view name) {
    return Fail(err, dib.LastLoadError().c_str(), name);
}

int Info(const std::wstring& name, std::FILE* out, std::FILE* err) {
    cAlphaDIB dib;
    if (!Load(dib, name)) return LoadFailed(err, dib, name);
    std::fprintf(out, "%dx%d alpha=%d type=%d\n", dib.Width(), dib.Height(), dib.Alpha(),
                 dib.ImageType());
    return kDone;
}

// The header line, then the premultiplied BGRA rows from the top row down.
int Dump(const std::wstring& name, const std::wstring& outName, std::FILE* err) {
    cAlphaDIB dib;
    if (!Load(dib, name)) return LoadFailed(err, dib, name);
    char header[96];
    // n leaves out the terminating zero, so the file gets the text and its newline only. Four ints
    // of at most 11 characters make 54 characters at the longest, well inside the buffer.
    const int n = std::snprintf(header, sizeof header, "ADIB1 %d %d %d %d\n", dib.Width(),
                                dib.Height(), dib.Alpha(), dib.ImageType());
    // The pieces are views into header and the picture's pixels, not copies; both must stay alive
    // and unchanged until WritePieces returns.
    std::vector<std::span<const std::uint8_t>> pieces{
        {reinterpret_cast<const std::uint8_t*>(header), static_cast<std::size_t>(n)}};
    const std::size_t rowBytes = static_cast<std::size_t>(dib.Width()) * 4;
    // The bottom row comes first in memory, so y counts down to write the top row first. A 2 x 3
    // picture has rows of 8 bytes, written from offsets 16, 8 and 0.
    for (std::int32_t y = dib.Height() - 1; y >= 0; --y)
        pieces.push_back({dib.BitsPointer() + rowBytes * static_cast<std::size_t>(y), rowBytes});
    if (!safe_replace::WritePieces(outName, pieces)) return Fail(err, "cannot write", outName);
    return kDone;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::wstring ExtensionOf(const std::wstring& name) {
    const std::size_t dot = name.find_last_of(L'.');
    const std::size_t slash = name.find_last_of(L"/\\");
    // A dot before the last slash belongs to a folder: "out.d/pic" gives an empty extension,
    // "a/b.PNG" gives "png".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    return Lower(name.substr(dot + 1));
}

int Convert(const std::vector<std::wstring>& args, std::FILE* err) {
    // Run has checked that the command, the input and the output are present, so these indexes
    // exist and the options start at 3.
    const std::wstring& in = args[1];
    const std::wstring& outName = args[2];
    std::wstring format = ExtensionOf(outName);
    // Not every setting matters to every format: keep32 counts for TGA and BMP, fill for JPEG and
    // BMP, rle and reduce for TGA, quality for JPEG, palette and tolerance for GIF. Elsewhere they
    // are accepted and have no effect.
    bool keep32 = false;
    std::int32_t fill = 0xFFFFFF;  // white, as 0x00BBGGRR
    std::wstring palette = L"adaptive";
    int tolerance = 128;
    int quality = 80;
    bool rle = false;
    bool reduce = false;
    std::vector<Operation> operations;
    // One reader serves the whole loop, because it carries the text position, colour and size from
    // one option to a later --text.
    OperationReader reader;
    for (std::size_t i = 3; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        std::string message;
        // Tested once for the five options that need a value, so the branches below can step to
        // args[++i] without a bounds check.
        if ((a == L"--format" || a == L"--fill" || a == L"--palette" || a == L"--tolerance" ||
             a == L"--quality") &&
            i + 1 == args.size()) {
            return BadArgument(err, "imgcli: " + text::Utf8FromWide(a) + ": needs a value");
        } else if (a == L"--format") {
            format = Lower(args[++i]);
        } else if (a == L"--keep32") {
            keep32 = true;
        } else if (a == L"--palette") {
            palette = Lower(args[++i]);
            if (palette != L"exact" && palette != L"adaptive" && palette != L"fixed")
                return BadArgument(err, "imgcli: --palette: exact, adaptive or fixed");
        } else if (a == L"--tolerance") {
            const std::wstring& v = args[++i];
            wchar_t* end = nullptr;
            const long t = std::wcstol(v.c_str(), &end, 10);
            // wcstol stops at the first character it cannot use, so "12x" leaves end on the x and
            // is refused. The empty value needs its own test, as it would otherwise pass as 0.
            if (v.empty() || *end != L'\0' || t < 0 || t > 255)
                return BadArgument(err, "imgcli: --tolerance: needs a number from 0 to 255");
            tolerance = static_cast<int>(t);
        } else if (a == L"--quality") {
            const std::wstring& v = args[++i];
            wchar_t* end = nullptr;
            const long q = std::wcstol(v.c_str(), &end, 10);
            if (v.empty() || *end != L'\0' || q < 1 || q > 100)
                return BadArgument(err, "imgcli: --quality: needs a number from 1 to 100");
            quality = static_cast<int>(q);
        } else if (a == L"--rle") {
            rle = true;
        } else if (a == L"--reduce") {
            reduce = true;
        } else if (a == L"--fill") {
            if (!ParseColor(args[++i], fill))
                return BadArgument(err, "imgcli: --fill: needs a colour RRGGBB");
        } else {
            // Anything that is not an output option is offered to the reader, which moves i past a
            // value it takes.
            const Parsed p = reader.Read(args, i, operations, message);
            if (p == Parsed::BadValue) return BadArgument(err, message);
            if (p == Parsed::NotAnOperation)
                return BadArgument(err, "imgcli: unknown option " + text::Utf8FromWide(a) +
                                            " (see imgcli --help)");
        }
    }
    // Tested after the loop because --format may come last. An output name without an extension
    // and no --format arrives here as an empty format and is refused.
    const bool knownFormat = format == L"png" || format == L"bmp" || format == L"tga" ||
                             format == L"gif" || format == L"jpg" || format == L"jpeg";
    if (!knownFormat)
        return BadArgument(err, "imgcli: unknown output format " + text::Utf8FromWide(format));
    // Loads the picture and applies the operations; false after reporting.
    auto loadAndChange = [&](cAlphaDIB& dib) {
        if (!Load(dib, in)) {
            LoadFailed(err, dib, in);
            return false;
        }
        dib.HighQualityInterpolation(true);
        for (const Operation& op : operations) {
            std::string reason;
            // The first failing operation ends the run; saving comes after the whole list, so the
            // output has not been written by then.
            if (!op(dib, reason)) {
                std::fprintf(err, "imgcli: %s\n", reason.c_str());
                return false;
            }
        }
        return true;
    };
    if (format == L"png") {
        cAlphaDIB dib;
        if (!loadAndChange(dib)) return kFailed;
        if (!dib.SaveToFile_PNG(outName)) return Fail(err, "cannot write", outName);
        return kDone;
    }
    if (format == L"gif") {
        cAlphaDIB dib;
        if (!loadAndChange(dib)) return kFailed;
        if (palette == L"exact") {
            // Refused when the colours do not fit a palette of their own.
            bool adaptive = true;
            // A trial encoding into memory; outName is not passed to it. The flag goes in as true
            // and is read back: still true means the colours did not fit, and the run fails before
            // the output is written.
            std::vector<std::uint8_t> probe;
            cGIFparser writer;
            if (!writer.SaveAsGIF(dib, {}, probe, adaptive, static_cast<std::uint8_t>(tolerance)))
                return Fail(err, "cannot write", outName);
            if (adaptive) return Fail(err, "more colours than a GIF palette holds", outName);
        }
        // "exact" asks for the same palette kind as "adaptive" here, since the trial has already
        // shown that its colours fit; only "fixed" passes false.
        if (!dib.SaveToFile_GIF(outName, palette != L"fixed", static_cast<std::uint8_t>(tolerance)))
            return Fail(err, "cannot write", outName);
        return kDone;
    }
    if (format == L"tga") {
        cAlphaDIB dib;
        if (!loadAndChange(dib)) return kFailed;
        if (!dib.SaveToFile_TGA(outName, rle, reduce, keep32))
            return Fail(err, "cannot write", outName);
        return kDone;
    }
    if (format == L"jpg" || format == L"jpeg") {
        // GDI+ where it is present, the engine's own writer otherwise;
        // transparent parts over the fill colour.
        cAlphaDIB dib;
        if (!loadAndChange(dib)) return kFailed;
        if (!dib.SaveToFile_JPG(outName, quality, fill)) return Fail(err, "cannot write", outName);
        return kDone;
    }
    // Only BMP is left at this point, as unknown formats were refused above.
    cAlphaDIB dib;
    if (!loadAndChange(dib)) return kFailed;
    cBMPparser bmp;
    std::vector<std::uint8_t> unused;
    if (!bmp.SaveAsBMP(dib, outName, unused, keep32, fill))
        return Fail(err, "cannot write", outName);
    return kDone;
}

}  // namespace

int Run(const std::vector<std::wstring>& args, std::FILE* out, std::FILE* err) {
    if (args.empty()) return Usage(err);
    const std::wstring& command = args[0];
    // Help that was asked for goes to out with code 0 and lists the operations too; a wrong
    // command line gets only the short usage on err, with code 2.
    if (command == L"--help" && args.size() == 1) {
        std::fputs(kUsageText, out);
        std::fputs(kOperationsHelp, out);
        return kDone;
    }
    if (command == L"info" && args.size() == 2) return Info(args[1], out, err);
    if (command == L"dump" && args.size() == 3) return Dump(args[1], args[2], err);
    if (command == L"convert" && args.size() >= 3) return Convert(args, err);
    return Usage(err);
}

}  // namespace imgcli
