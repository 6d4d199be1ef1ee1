// cPNGwriter: one save through zlib (found at run time) and the options the
// writer keeps between saves. The file goes out through SaveTarget.
#include "imaging/png_writer.h"

#include <new>
#include <optional>

#include "imaging/alpha_dib.h"
#include "imaging/codecs/png_writer_encode.h"
#include "imaging/platform/ansi_text.h"
#include "imaging/platform/zlib_binding.h"
#include "imaging/save_target.h"

namespace {

// Compression and checksums through the zlib exports the binding found;
// a checksum that cannot be computed fails the save.
class ZlibDeflater final : public png_write::Deflater {
   public:
    // Holds the call object and the choice by reference, so both must outlive it; WritePng
    // declares them first for that reason.
    ZlibDeflater(cCdeclCall& call, const zlib_binding::CompressChoice& choice)
        : call_(call), choice_(choice) {}

    std::optional<std::size_t> Compress(std::span<const std::uint8_t> source,
                                        std::span<std::uint8_t> dest) override {
        // The binding takes the destination before the source, the reverse of this method's own
        // order.
        const zlib_binding::StatusResult r = zlib_binding::Compress(call_, choice_, dest, source);
        if (r.error || r.status != 0) return std::nullopt;
        return r.produced;
    }

    // The return value has no room for an error, so a failure is noted in failed_, which is never
    // reset. WritePng must ask Failed before it trusts the encoded bytes.
    std::uint32_t Crc32(std::span<const std::uint8_t> bytes) override {
        const zlib_binding::Crc32Result r = zlib_binding::Crc32(call_, choice_.dll, bytes);
        if (r.error) failed_ = true;
        return r.crc;
    }

    bool Failed() const { return failed_; }

   private:
    cCdeclCall& call_;
    const zlib_binding::CompressChoice& choice_;
    bool failed_ = false;
};

constexpr std::uint32_t kKnownIDs = 0x3FFF;  // IDs 1 to 8192
constexpr std::int32_t kStandardIDs = 0x3FF;
constexpr std::size_t kCompressAbove = 1024;  // custom texts longer than this go as zTXt

// Accepts exactly one bit out of the fourteen known ones. 8 passes because 8 & 7 is 0; 6 fails
// because 6 & 5 is 4; 16384 is a single bit but lies outside the mask. Testing id > 0 first also
// keeps id - 1 from overflowing.
bool IsKnownID(std::int32_t id) {
    return id > 0 && (id & (id - 1)) == 0 && (static_cast<std::uint32_t>(id) & kKnownIDs) != 0;
}

bool IsStandardID(std::int32_t id) {
    return IsKnownID(id) && (id & kStandardIDs) != 0;
}

// The bit number of an ID, used as the index into standardTexts_: 1 gives 0 and 512 gives 9. The
// ID must be a single bit, since for other values such as 0 or 6 the loop finds no match.
int SlotOf(std::int32_t id) {
    int slot = 0;
    while ((1 << slot) != id) ++slot;
    return slot;
}

}  // namespace

bool cPNGwriter::WritePng(cAlphaDIB& image, std::wstring_view FileName,
                          std::vector<std::uint8_t>& outStream) {
    const bool toFile = !FileName.empty();
    // Cleared before the first early return, so that a save that fails leaves no bytes of an
    // earlier one.
    if (!toFile) outStream.clear();
    if (image.Handle() == nullptr) return false;
    const zlib_binding::CompressChoice choice = zlib_binding::ChooseCompressor();
    if (choice.dll.empty()) return false;

    try {
        png_write::Options options;
        // Doubling the ID visits the ten standard texts in ID order. Title and Author (1 and 2) go
        // to the leading texts, the other eight to the trailing ones, and custom texts follow
        // them.
        for (std::int32_t id = kPngTitle; id <= kPngComment; id <<= 1) {
            if (!(setFlags_ & static_cast<std::uint32_t>(id))) continue;
            auto& list = id <= kPngAuthor ? options.leadingTexts : options.trailingTexts;
            list.push_back({ansi_text::FromWide(png_writer_text::StandardKeyword(id)),
                            ansi_text::FromWide(standardTexts_[SlotOf(id)]), false});
        }
        if (setFlags_ & kPngCustomText) {
            for (const CustomText& t : customTexts_) {
                // The length is counted in wide characters before the conversion: a text of 1024
                // stays plain, one of 1025 is marked for compression.
                options.trailingTexts.push_back({ansi_text::FromWide(t.keyword),
                                                 ansi_text::FromWide(t.text),
                                                 t.text.size() > kCompressAbove});
            }
        }
        if (setFlags_ & kPngLastModified) {
            const png_value::CivilTime t = png_value::FromSerial(lastModified_.serial);
            options.time = png_write::TimeStamp{
                static_cast<std::uint16_t>(t.year),  static_cast<std::uint8_t>(t.month),
                static_cast<std::uint8_t>(t.day),    static_cast<std::uint8_t>(t.hour),
                static_cast<std::uint8_t>(t.minute), static_cast<std::uint8_t>(t.second)};
        }
        if (setFlags_ & kPngBackground)
            options.background = static_cast<std::uint32_t>(background_);
        // Copied without looking at the set flag, unlike the options above. This works because the
        // field is 0 until it is set and RemovePngProperty puts it back to 0.
        options.filterStrategy = filterStrategy_;

        const PixelRows view = GraphicParsers::PixelRowsView(image);
        const png_write::Picture picture{view.data, static_cast<std::uint32_t>(image.Width()),
                                         static_cast<std::uint32_t>(image.Height()), image.Alpha()};
        cCdeclCall call;
        ZlibDeflater deflater(call, choice);
        std::vector<std::uint8_t> png;
        // The encoder can report success although a checksum failed, so both are checked before
        // anything is written. The PNG is complete in memory by then, and a failure up to this
        // point does not touch the target file.
        if (png_write::EncodePng(picture, options, deflater, png) != png_write::Error::None ||
            deflater.Failed()) {
            return false;
        }
        return SaveTarget(FileName, outStream).Write(std::move(png));
    } catch (const std::bad_alloc&) {
        if (!toFile) outStream.clear();
        return false;
    }
}

// Each case converts and stores its value, and the flag is set only at the end. A value that
// cannot be converted returns false with the flags unchanged.
bool cPNGwriter::SetPngProperty(std::int32_t id, const PngValue& value,
                                std::wstring_view Caption_Misc) {
    if (std::holds_alternative<PngNull>(value) || !IsKnownID(id)) return false;
    switch (id) {
        case kPngBackground: {
            std::int32_t colour = 0;
            if (!png_value::ToLong(value, colour)) return false;
            // Keeps the low 24 bits: 0x12345678 is stored as 0x345678. A stored colour is
            // therefore never negative, which lets GetPngProperty use -1 for "not set".
            background_ = colour & 0xFFFFFF;
            break;
        }
        case kPngLastModified:
            if (!png_value::ToDate(value, lastModified_)) return false;
            break;
        case kPngFilterStrategy:
            if (!png_value::ToLong(value, filterStrategy_)) return false;
            break;
        case kPngCustomText: {
            const std::wstring keyword = png_writer_text::NormaliseKeyword(Caption_Misc);
            if (keyword.empty()) return false;
            // A custom text under a standard keyword is stored as that standard text, and sets its
            // flag instead of kPngCustomText. The nested call gets an ID from 1 to 512, so it ends
            // in the default case and goes no deeper.
            if (const std::int32_t standard = png_writer_text::StandardKeywordID(keyword)) {
                return SetPngProperty(standard, value);
            }
            std::wstring text;
            if (!png_value::ToText(value, text)) return false;
            text = png_writer_text::NormaliseText(text);
            bool replaced = false;
            for (CustomText& t : customTexts_) {
                // Only the text is replaced; the keyword keeps its first spelling. Setting
                // "Camera" and then "CAMERA" leaves one entry named "Camera", and that is the
                // spelling RemovePngProperty needs.
                if (png_writer_text::SameKeyword(t.keyword, keyword)) {
                    t.text = std::move(text);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) customTexts_.push_back({keyword, std::move(text)});
            break;
        }
        default: {
            std::wstring text;
            if (!png_value::ToText(value, text)) return false;
            standardTexts_[SlotOf(id)] = png_writer_text::NormaliseText(text);
            break;
        }
    }
    setFlags_ |= static_cast<std::uint32_t>(id);
    return true;
}

// Values that are not set come back as a fixed default for their type: -1 for the background, an
// empty PngDate, 0 for the filter strategy and an empty text. Custom keywords go through the same
// normalising and the same turn to standard IDs as in SetPngProperty, so both find the same entry.
PngValue cPNGwriter::GetPngProperty(std::int32_t id, std::wstring_view Caption_Misc) const {
    if (!IsKnownID(id)) return {};
    const bool set = (setFlags_ & static_cast<std::uint32_t>(id)) != 0;
    switch (id) {
        case kPngBackground:
            return set ? background_ : -1;
        case kPngLastModified:
            return set ? lastModified_ : PngDate{};
        case kPngFilterStrategy:
            return set ? filterStrategy_ : 0;
        case kPngCustomText: {
            const std::wstring keyword = png_writer_text::NormaliseKeyword(Caption_Misc);
            if (keyword.empty()) return std::wstring();
            if (const std::int32_t standard = png_writer_text::StandardKeywordID(keyword)) {
                return GetPngProperty(standard);
            }
            if (set) {
                for (const CustomText& t : customTexts_) {
                    if (png_writer_text::SameKeyword(t.keyword, keyword)) return t.text;
                }
            }
            return std::wstring();
        }
        default:
            return set ? standardTexts_[SlotOf(id)] : std::wstring();
    }
}

bool cPNGwriter::RemovePngProperty(std::int32_t id, std::wstring_view Caption_Misc) {
    // Removing something that is not set returns false. For a standard keyword given as custom
    // text, this test needs the custom flag too, before the nested call tests the standard one.
    if (!IsKnownID(id) || !(setFlags_ & static_cast<std::uint32_t>(id))) return false;
    switch (id) {
        case kPngCustomText: {
            const std::wstring keyword = png_writer_text::NormaliseKeyword(Caption_Misc);
            if (keyword.empty()) return false;
            if (const std::int32_t standard = png_writer_text::StandardKeywordID(keyword)) {
                return RemovePngProperty(standard);
            }
            // Matched exactly here; the last entry takes the freed place.
            for (std::size_t i = 0; i < customTexts_.size(); ++i) {
                if (customTexts_[i].keyword != keyword) continue;
                // Avoids shifting the rest but changes the order in which texts are written:
                // removing A from A, B, C leaves C, B. If the match is itself the last entry, it
                // is simply popped.
                customTexts_[i] = std::move(customTexts_.back());
                customTexts_.pop_back();
                // The flag covers the whole list, so it falls only with the last entry. The return
                // below skips the common clearing at the end, which would hide the texts that
                // remain.
                if (customTexts_.empty()) setFlags_ &= ~static_cast<std::uint32_t>(kPngCustomText);
                return true;
            }
            return false;
        }
        case kPngFilterStrategy:
            filterStrategy_ = 0;
            break;
        case kPngLastModified:
            lastModified_ = {};
            break;
        // The old colour may stay in background_, because WritePng and GetPngProperty read it only
        // when the flag is set.
        case kPngBackground:
            break;
        default:
            if (IsStandardID(id)) standardTexts_[SlotOf(id)].clear();
            break;
    }
    setFlags_ &= ~static_cast<std::uint32_t>(id);
    return true;
}
