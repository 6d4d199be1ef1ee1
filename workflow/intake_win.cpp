#include "workflow/intake_win.h"

#include <cstdint>
#include <vector>

#include "imaging/alpha_dib.h"
#include "imaging/picture_header.h"
#include "imaging/pixels/fit.h"
#include "util/safe_replace.h"
#include "util/text.h"
#include "workflow/write_rights_win.h"

namespace workflow {
namespace {

using E = catalogue::BackgroundEntry;

std::wstring DimensionLine(const catalogue::Selection& slot) {
    return L"The dimension must be " + slot.entry[E::Width] + L"x" + slot.entry[E::Height];
}

bool SlotSize(const catalogue::Selection& slot, std::int64_t width, std::int64_t height) {
    return slot.width && slot.height && width == *slot.width && height == *slot.height;
}

// A picture of width x height for a slot of another size: whether it is to
// be fitted, as `otherSize` says, the size message told or asked.
bool AgreeToFit(const catalogue::Selection& slot, std::int64_t width, std::int64_t height,
                Host& host, OtherSize otherSize) {
    const std::wstring said = DimensionLine(slot) + L"\nThe picture is " + std::to_wstring(width) +
                              L"x" + std::to_wstring(height) + L".";
    // A slot whose size is no number has nothing to fit to.
    if (!slot.width || !slot.height || *slot.width <= 0 || *slot.height <= 0) {
        host.Tell(said, Icon::Stop);
        return false;
    }
    switch (otherSize) {
        case OtherSize::Ask:
            return host.Ask(said + L"\nFit the picture to the background?");
        case OtherSize::Fit:
            return true;
        case OtherSize::Refuse:
            break;
    }
    host.Tell(said, Icon::Stop);
    return false;
}

void TellUnreadable(Host& host, const std::string& reason) {
    std::wstring message = L"This file could not be read as a picture.";
    if (!reason.empty()) message += L"\n" + text::WideFromUtf8(reason);
    host.Tell(message, Icon::Stop);
}

}  // namespace

std::wstring StoredPicture(const catalogue::Selection& slot, const Place& place) {
    return place.InProgram(slot.entry[E::PngName]);
}

bool CheckSize(const cAlphaDIB& image, const catalogue::Selection& slot, Host& host) {
    if (SlotSize(slot, image.Width(), image.Height())) return true;
    host.Tell(DimensionLine(slot), Icon::Stop);
    return false;
}

bool FitToSlot(cAlphaDIB& image, const catalogue::Selection& slot, std::string& why,
               const fit::Placement& placement) {
    if (!slot.width || !slot.height || image.Handle() == nullptr) {
        why = "there is no picture or no slot size";
        return false;
    }
    cAlphaDIB fitted;
    if (!fitted.InitializeDIB(*slot.width, *slot.height)) {
        why = "out of memory";
        return false;
    }
    const auto w = static_cast<std::uint32_t>(image.Width());
    const auto h = static_cast<std::uint32_t>(image.Height());
    const catalogue::Region region = slot.UsedRegion();
    const fit::Pixels target{
        fitted.BitsPointer(), static_cast<std::size_t>(fitted.Width()) * fitted.Height() * 4,
        static_cast<std::uint32_t>(fitted.Width()), static_cast<std::uint32_t>(fitted.Height())};
    const fit::Error e = fit::FitToSlot(
        {image.BitsPointer(), std::size_t{w} * h * 4, w, h},
        {static_cast<std::uint32_t>(region.width), static_cast<std::uint32_t>(region.height)},
        target, placement);
    if (e != fit::Error::None) {
        const char* range = fit::PlacementOutOfRange(placement);
        why = range && e == fit::Error::BadPlacement ? range : fit::ErrorName(e);
        return false;
    }
    std::int32_t kind = 0, hint = 0;
    GraphicParsers::ValidateAlphaChannel(GraphicParsers::PixelRowsView(fitted), false, kind, hint);
    fitted.Alpha(kind);
    fitted.SetImageType(Png);
    // The fitted picture replaces the loaded one, kept bytes and all.
    image.SwapDIBs(&fitted);
    return true;
}

Taken TakePicture(cAlphaDIB& image, const std::wstring& path, const catalogue::Selection& slot,
                  const Place& place, Host& host, OtherSize otherSize,
                  const fit::Placement& placement) {
    // The header first: a picture over the limits is refused, and one of
    // another size named, before anything decodes it.
    const auto facts = picture_header::ReadPath(path);
    if (facts && codec::IsOverLimit(facts->header.error)) {
        TellUnreadable(host, facts->OverLimitText());
        return Taken::No;
    }
    bool fitting = false;
    if (facts && facts->HasSize() &&
        !SlotSize(slot, facts->UprightWidth(), facts->UprightHeight())) {
        if (!AgreeToFit(slot, facts->UprightWidth(), facts->UprightHeight(), host, otherSize))
            return Taken::WrongSize;
        fitting = true;
    }

    // A file no reader takes is said to be one, not measured against the
    // slot's size, which would send the player looking for a size problem.
    image.ExifUpright(true);
    if (!image.LoadPicture_File(path, 256, 256, true, 32) || image.Width() <= 0) {
        TellUnreadable(host, image.LastLoadError());
        return Taken::No;
    }
    // The decoded size decides: not every header tells one (a TIFF that
    // GDI+ reads).
    if (!SlotSize(slot, image.Width(), image.Height())) {
        if (!fitting && !AgreeToFit(slot, image.Width(), image.Height(), host, otherSize))
            return Taken::WrongSize;
        std::string why;
        if (!FitToSlot(image, slot, why, placement)) {
            host.Tell(L"The picture could not be fitted: " + text::WideFromUtf8(why) + L".",
                      Icon::Stop);
            return Taken::No;
        }
    }

    // A PNG is stored exactly as the player made it, from the bytes the load
    // kept (the file is not read again); every other picture, and a fitted
    // one, as PNG, so the build always gets a real PNG under the slot's name.
    const std::wstring stored = StoredPicture(slot, place);
    std::wstring why;
    bool ok = false;
    if (image.OriginalBytesArePngFile()) {
        ok = safe_replace::Write(stored, image.OriginalBytes(), &why);
    } else {
        std::vector<uint8_t> png;
        ok = image.SaveToStream_PNG(png) && safe_replace::Write(stored, png, &why);
        if (png.empty() && why.empty()) why = L"the picture could not be written as PNG";
    }
    if (!ok) {
        TellWriteFailure(host, L"The picture could not be stored: " + why + L".",
                         {place.programFolder});
        return Taken::No;
    }
    return Taken::Yes;
}

Taken PlacePicture(cAlphaDIB& image, const std::wstring& originalPath,
                   const catalogue::Selection& slot, const Place& place, Host& host,
                   const fit::Placement& placement) {
    return TakePicture(image, originalPath, slot, place, host, OtherSize::Fit, placement);
}

}  // namespace workflow
