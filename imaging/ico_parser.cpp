// cICOparser: the check, the choice and the decoding of one entry.
#include "imaging/ico_parser.h"

#include "imaging/alpha_dib.h"
#include "imaging/pixels/graphic_parsers.h"
#include "imaging/png_parser.h"

// The results of an earlier load are cleared first, so the properties never mix two files. Once
// the directory has been read the return value stays true, and lastError_ carries any trouble with
// the chosen entry.
bool cICOparser::LoadStream(std::span<const std::uint8_t> inStream, std::int32_t desiredWidth,
                            std::int32_t desiredHeight, cAlphaDIB* cHost, std::size_t streamOffset,
                            std::size_t streamLength, std::int32_t icoBitDepth,
                            std::uintptr_t GlobalToken) {
    lastError_ = ico::Error::NotIcon;
    pngError_ = png::Error::None;
    info_ = {};
    view_ = {};
    if (streamOffset > inStream.size()) return false;
    // Length 0 means the rest: with 100 bytes and offset 60 it becomes 40. The offset must be
    // checked before this, or the subtraction would wrap.
    if (streamLength == 0) streamLength = inStream.size() - streamOffset;
    if (streamLength > inStream.size() - streamOffset) return false;
    view_ = inStream.subspan(streamOffset, streamLength);
    util::Result<ico::Info, ico::Error> info = ico::ReadIcoInfo(view_);
    if (!info) {
        lastError_ = info.error();
        view_ = {};
        return false;
    }
    info_ = std::move(info.value());
    lastError_ = ico::Error::None;
    // The check-only call ends here, with info_ and view_ filled for the properties.
    if (cHost == nullptr) return true;

    const std::int32_t chosen = ico::ChooseEntry(info_, desiredWidth, desiredHeight, icoBitDepth);
    if (chosen < 0) {
        lastError_ = ico::Error::NoEntry;
        return true;
    }
    const ico::Entry& e = info_.entries[static_cast<std::size_t>(chosen)];
    if (e.pngMark == ico::kPngEntry) {
        cPNGparser png(cPNGparser::ZlibLookup::Search, limits_);
        // Entry offsets count from the start of the view, but this reader gets the whole stream,
        // so streamOffset is added: 100 and an entry at 22 give 122.
        png.LoadStream(inStream, *cHost, streamOffset + e.offset, e.bytes, GlobalToken);
        if (cHost->Handle() != nullptr) {
            cHost->SetImageType(PngIcon);
        } else {
            // The PNG reader is local to this block, so its own reason is copied out before it
            // goes.
            pngError_ = png.LastError();
            lastError_ = ico::Error::BadEntry;
        }
        return true;
    }
    if (!cHost->InitializeDIB(ico::Width(e), ico::Height(e))) {
        lastError_ = ico::Error::OutOfMemory;
        return true;
    }
    const codec::PixelSpan pixels{
        cHost->BitsPointer(), static_cast<std::size_t>(cHost->Width()) * cHost->Height() * 4,
        static_cast<std::uint32_t>(cHost->Width()), static_cast<std::uint32_t>(cHost->Height())};
    lastError_ = ico::DecodeIcoBitmap(view_, e, pixels);
    if (lastError_ != ico::Error::None) {
        // A failed decode may have filled some of the pixels, so the image is dropped rather than
        // left half done.
        cHost->DestroyDIB();
        return true;
    }
    const bool icon = info_.type == 1;
    if (e.bitCount == 32) {
        cHost->SetImageType(icon ? IconWithAlpha : CursorWithAlpha);
    } else {
        cHost->SetImageType(icon ? Icon : Cursor);
    }
    std::int32_t kind = 0;
    std::int32_t hint = 0;
    // The alpha kind comes from the decoded pixels, not from the entry's bit count, so this must
    // follow DecodeIcoBitmap. The image type above records the stored format instead.
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(*cHost), false, kind, hint);
    cHost->Alpha(kind);
    return true;
}

// Index 1 is entries[0]; zero, negative and too large values give null, which each property turns
// into 0 or false. The pointer leads into info_, so the next load or handle conversion makes it
// invalid.
const ico::Entry* cICOparser::EntryAt(std::int32_t Index) const {
    if (Index < 1 || static_cast<std::size_t>(Index) > info_.entries.size()) return nullptr;
    return &info_.entries[static_cast<std::size_t>(Index - 1)];
}

std::int32_t cICOparser::Width(std::int32_t Index) const {
    const ico::Entry* e = EntryAt(Index);
    return e != nullptr ? ico::Width(*e) : 0;
}

std::int32_t cICOparser::Height(std::int32_t Index) const {
    const ico::Entry* e = EntryAt(Index);
    return e != nullptr ? ico::Height(*e) : 0;
}

// This is the stored field as it stands, whereas Width and Height go through the ico helpers.
std::int32_t cICOparser::bitDepth(std::int32_t Index) const {
    const ico::Entry* e = EntryAt(Index);
    return e != nullptr ? e->bitCount : 0;
}

bool cICOparser::IsIconPNG(std::int32_t Index) const {
    const ico::Entry* e = EntryAt(Index);
    return e != nullptr && e->pngMark == ico::kPngEntry;
}

// The count is worked out with the help of the file's bytes, so the caller's buffer must still be
// alive. The same holds for ColorByteOffset.
std::int32_t cICOparser::ColorCount(std::int32_t Index) const {
    const ico::Entry* e = EntryAt(Index);
    return e != nullptr ? ico::ColorCount(view_, *e) : 0;
}

// A result of 0 means there is no such entry, as an offset inside the file lies past its header.
std::int64_t cICOparser::ColorByteOffset(std::int32_t Index) const {
    const ico::Entry* e = EntryAt(Index);
    return e != nullptr ? ico::ColorByteOffset(view_, *e) : 0;
}
