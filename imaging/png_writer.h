// cPNGwriter: writes an image object as PNG (always 8 bits per sample, not
// interlaced, one IDAT compressed by zlib at level 9) and keeps the PNG
// options that the image object's PngPropertySet/PngPropertyGet manage:
// ten standard texts, custom texts, the time of last modification, a
// background colour and the filter strategy. The options live as long as
// the writer; everything one save computes is released when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/png_writer_value.h"

class cAlphaDIB;

// Property IDs, one bit each in the set flags.
enum PngPropertyID : std::int32_t {
    kPngTitle = 1,
    kPngAuthor = 2,
    kPngDescription = 4,
    kPngCopyright = 8,
    kPngCreationTime = 16,
    kPngSoftware = 32,
    kPngDisclaimer = 64,
    kPngWarning = 128,
    kPngSource = 256,
    kPngComment = 512,
    kPngCustomText = 1024,
    kPngLastModified = 2048,
    kPngBackground = 4096,
    kPngFilterStrategy = 8192,
};

class cPNGwriter {
   public:
    // With a non-empty FileName the PNG goes to that file (put in place by
    // SaveTarget); with an empty one into outStream, which then holds exactly
    // the PNG. False when the image has no picture, zlib is missing, the
    // pixels are not valid premultiplied data, or writing fails; an old file
    // is then left as it was and outStream empty.
    bool WritePng(cAlphaDIB& image, std::wstring_view FileName,
                  std::vector<std::uint8_t>& outStream);

    // Caption_Misc is the keyword of a custom text (ID 1024), ignored otherwise.
    bool SetPngProperty(std::int32_t PropertyID, const PngValue& PropertyValue,
                        std::wstring_view Caption_Misc = {});
    PngValue GetPngProperty(std::int32_t PropertyID, std::wstring_view Caption_Misc = {}) const;
    bool RemovePngProperty(std::int32_t PropertyID, std::wstring_view Caption_Misc = {});

   private:
    struct CustomText {
        std::wstring keyword;
        std::wstring text;
    };

    std::uint32_t setFlags_ = 0;
    std::wstring standardTexts_[10];  // by the bit of their ID
    std::vector<CustomText> customTexts_;
    PngDate lastModified_;
    std::int32_t background_ = 0;
    std::int32_t filterStrategy_ = 0;
};

// The rules the writer applies to what it is given; exposed for the tests.
namespace png_writer_text {

// A custom keyword as written: cut to 79 characters, outer spaces removed,
// runs of spaces made single, no-break spaces made spaces; empty when a
// character lies outside 32-126 and 161-255.
std::wstring NormaliseKeyword(std::wstring_view keyword);
// A text as written: cut to 32700 characters, CR LF and CR made LF; empty
// when it holds a control character other than tab and LF.
std::wstring NormaliseText(std::wstring_view text);
// Keywords compared without regard to letter case.
bool SameKeyword(std::wstring_view a, std::wstring_view b);
// The ID of the standard keyword equal to `keyword` in any letter case, or 0.
std::int32_t StandardKeywordID(std::wstring_view keyword);
// The keyword written for a standard ID ("Title" ...), empty for others.
std::wstring_view StandardKeyword(std::int32_t id);

}  // namespace png_writer_text

// Conversions of property values as the system's value type makes them.
namespace png_value {

// A 32-bit integer (numbers round half to even); false when the value
// cannot be one.
bool ToLong(const PngValue& value, std::int32_t& out);
// A date: dates, numbers (day serials) and texts of the form
// yyyy-mm-dd[ hh:mm[:ss]]; false otherwise.
bool ToDate(const PngValue& value, PngDate& out);
// A text; false for Null.
bool ToText(const PngValue& value, std::wstring& out);

struct CivilTime {
    int year, month, day, hour, minute, second;
};
// The calendar date and time of a day serial, to the nearest second.
CivilTime FromSerial(double serial);
// The serial of a calendar date and time; false outside years 100 to 9999
// or for an invalid day or time.
bool ToSerial(const CivilTime& t, double& serial);

}  // namespace png_value
