// cAlphaDIB: the one image type of the engine. 32 bits per pixel in the byte
// order blue, green, red, alpha; colours premultiplied by alpha (a fully
// transparent pixel is four zero bytes); rows bottom-up, Width x 4 bytes
// each. On Windows the pixels are a DIB section that GDI, AlphaBlend and GDI+
// draw in place; natively they live on the heap behind the same interface.
// Every reader fills one, every writer reads one. Failures are reported by
// result (False, 0, -1) and leave the object unchanged or empty.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "imaging/pixels/graphic_parsers.h"
#include "imaging/platform/dib_storage.h"
#include "imaging/png_writer_value.h"

class cGDIPlus;
class cPNGwriter;
class SourceFile;
#ifdef _WIN32
struct IPicture;
struct IDataObject;
struct IFont;

// A resource's name or number.
using ResourceId = std::variant<std::int32_t, std::wstring>;

// A drop's data object and its file list (names in the drop's order).
struct DropDataObject {
    IDataObject* data = nullptr;
    std::vector<std::wstring> Files;
};
#endif

// Alpha kinds (`Alpha`).
enum AlphaKind : std::int32_t { NoAlpha = 0, BinaryAlpha = 1, GradedAlpha = 2 };

// Kinds of source (`ImageType`).
enum ImageTypes : std::int32_t {
    NoImage = -1,
    Blank = 0,
    Bitmap = 1,
    Metafile = 2,
    Icon = 3,
    EnhMetafile = 4,
    Cursor = 5,
    BitmapStraightAlpha = 6,
    BitmapPremultiplied = 7,
    IconWithAlpha = 8,
    Gif = 9,
    Png = 10,
    PngIcon = 11,
    CursorWithAlpha = 12,
    CheckerBoard = 64,
    Tga = 128,
};

// CapabilityFlags bits.
enum Capability : std::int32_t {
    kCapAlphaBlendFriendly = 1,
    kCapGdiPlusEnabled = 2,
    kCapNt5OrLater = 8,
    kCapWin98OrMe = 16,
    kCapNoGdiPlus = 32,
    kCapNtFamily = 64,
};

// Layout of the bytes GetDIBbits exports and SetDIBbits imports. The
// rectangle (X, Y from the top-left corner; 0 width or height meaning the
// image's) is clipped to the image.
struct DibBitsLayout {
    bool as2dArray = true;  // GetDIBbits only
    bool asBGRformat = true;
    bool as32bpp = true;
    bool asWordAligned = true;  // 24-bit rows padded to 4 bytes
    bool asBottomUp = true;
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool asPreMultiplied = true;  // GetDIBbits only
};

class cAlphaDIB {
   public:
    cAlphaDIB();
    ~cAlphaDIB();
    cAlphaDIB(const cAlphaDIB&) = delete;
    cAlphaDIB& operator=(const cAlphaDIB&) = delete;

    // ---- properties ----
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    dib_storage::Handle Handle() const { return section_.handle; }
    std::uint8_t* BitsPointer() const { return section_.bits; }
    std::int32_t scanWidth() const { return width_ * 4; }

    std::int32_t Alpha() const { return alpha_; }
    void Alpha(std::int32_t kind) { alpha_ = kind; }  // stores the value only

    std::int32_t ImageType() const { return imageType_; }
    // For the engine's readers and copies only.
    void SetImageType(std::int32_t type) { imageType_ = type; }

    bool HighQualityInterpolation() const { return highQualityInterpolation_; }
    void HighQualityInterpolation(bool value) { highQualityInterpolation_ = value; }

    bool ManageOwnDC() const { return manageOwnDC_; }
    void ManageOwnDC(bool value);

    bool isAlphaBlendFriendly() const { return (capabilityFlags_ & kCapAlphaBlendFriendly) != 0; }
    void isAlphaBlendFriendly(bool value);

    bool isGDIplusEnabled() const { return (capabilityFlags_ & kCapGdiPlusEnabled) != 0; }
    void isGDIplusEnabled(bool value);

    // A GDI+ session token (ULONG_PTR on Windows), owned by whoever made it.
    std::uintptr_t gdiToken() const { return gdiToken_; }
    void gdiToken(std::uintptr_t token);

    bool KeepGDIplusActive() const { return keepGDIplusActive_; }
    void KeepGDIplusActive(bool value);

    // Any value the caller attaches; a shared_ptr inside it is kept as a reference.
    std::any& Tag() { return tag_; }
    const std::any& Tag() const { return tag_; }

    // True when "zlib1.dll", else "zlib.dll", exports "crc32".
    bool isZlibEnabled() const;

    std::int32_t CapabilityFlags() const { return capabilityFlags_; }
    dib_storage::Dc OwnDC() const { return ownDC_; }
    dib_storage::Handle PrevBitmap() const { return prevBitmap_; }

    // Engine-side members: the undecoded source bytes, the PNG chunk
    // settings and the GDI+ bridge object kept between drawing calls.
    std::vector<std::uint8_t>& OriginalBytes() { return originalBytes_; }
    // True when the load that kept OriginalBytes read a PNG file: they are
    // then the file's own bytes (not a PNG encoding GDI+ made of another
    // format), and can be stored as they are without reading the file again.
    bool OriginalBytesArePngFile() const { return originalArePngFile_; }
    std::shared_ptr<cPNGwriter>& PngOptions() { return pngOptions_; }
    std::shared_ptr<cGDIPlus>& CachedGdiPlus() { return cachedGdiPlus_; }

    // Why the last load left no picture, in plain English (empty after a
    // load that succeeded, or when nothing more is known).
    const std::string& LastLoadError() const { return lastLoadError_; }
    // The error the compression binding raised inside the last load's PNG
    // attempt (empty when none), whether or not a later reader then gave a
    // picture: what a window shows in its message box, and what ends a
    // program without one.
    const std::string& LoadErrorMessage() const { return loadErrorMessage_; }
    // Whether an error raised inside the PNG attempt is shown in a message
    // box. Off by default: only a host with a window of its own asks for it.
    bool ShowLoadErrorMessages() const { return showLoadErrorMessages_; }
    void ShowLoadErrorMessages(bool value) { showLoadErrorMessages_ = value; }
    // Whether a load turns a JPEG or a TIFF upright by its EXIF orientation
    // (LOAD, --make and imgcli ask for it). Off by default: the picture is
    // then given as it is stored.
    bool ExifUpright() const { return exifUpright_; }
    void ExifUpright(bool value) { exifUpright_ = value; }

    // ---- methods ----
    bool InitializeDIB(std::int32_t width, std::int32_t height);
    // The same for a reader that writes every pixel before the picture is
    // used: the pixels start undefined rather than erased, sparing a pass
    // over the whole picture. A reader that stops half way must drop it.
    bool InitializeDIBToOverwrite(std::int32_t width, std::int32_t height);
    void DestroyDIB();
    void EraseDIB();
    dib_storage::Dc LoadDIBinDC(bool bLoad);
    void SwapDIBs(cAlphaDIB* swapFromDIB);
    bool GetOrginalFormat(std::vector<std::uint8_t>& outStream) const;

    // Colour as 0x00BBGGRR, or -1 outside the image.
    std::int32_t GetPixel(std::int32_t x, std::int32_t y, std::int32_t& alphaValue,
                          bool asPreMultiplied) const;
    bool SetPixel(std::int32_t x, std::int32_t y, std::int32_t color, std::int32_t alphaValue = 255,
                  bool isPreMultiplied = false);

    bool GetDIBbits(ByteArray& outStream, const DibBitsLayout& layout = {}) const;
    bool SetDIBbits(std::span<const std::uint8_t> inStream, const DibBitsLayout& layout = {});

    std::uintptr_t CreateGDIplusToken();
    bool DestroyGDIplusToken(std::uintptr_t token);

    // ---- loading (alpha_dib_load.cpp, alpha_dib_load_win.cpp) ----
    bool LoadPicture_File(std::wstring_view FileName, std::int32_t iconCx = 32,
                          std::int32_t iconCy = 32, bool SaveFormat = false,
                          std::int32_t iconBitDepth = 32);
    // streamLength 0: to the end of the array.
    bool LoadPicture_Stream(std::span<const std::uint8_t> inStream, std::int32_t iconCx = 32,
                            std::int32_t iconCy = 32, std::int64_t streamStart = 0,
                            std::int64_t streamLength = 0, bool SaveFormat = false,
                            std::int32_t iconBitDepth = 32);
    // Mirrors and/or rotates the picture as EXIF orientation 1 to 8 says
    // (5 to 8 swap its sides); the kept source bytes stay. False without a
    // picture, for another value, or without memory for the turned one.
    bool TurnUpright(std::uint8_t orientation);
    bool LoadPicture_FromOrignalFormat(std::int32_t iconCx = 32, std::int32_t iconCy = 32,
                                       std::int32_t iconBitDepth = 32);
    // The common loader: the open file (its bytes read only when a reader
    // after the PNG reader needs them) or the byte range.
    bool LoadFromSource(SourceFile* file, std::wstring_view fileName,
                        std::span<const std::uint8_t> bytes, std::int32_t iconCx,
                        std::int32_t iconCy, std::size_t offset, std::size_t length,
                        bool SaveFormat, std::int32_t iconBitDepth);
#ifdef _WIN32
    // ResSection a type name: the custom resource's bytes; a number: the
    // picture resource of that kind (0 bitmap, 1 icon, 2 cursor). ModuleGlobal
    // is the module to read from (an HMODULE); null means the program.
    bool LoadPicture_Resource(const ResourceId& ResIndex, const ResourceId& ResSection,
                              void* ModuleGlobal = nullptr, std::int32_t iconCx = 32,
                              std::int32_t iconCy = 32, std::int64_t streamStart = 0,
                              std::int64_t streamLength = 0, std::int32_t iconBitDepth = 32);
    bool LoadPicture_StdPicture(IPicture* Picture);
    bool LoadPicture_ByHandle(void* Handle);
    bool LoadPicture_ClipBoard();
    bool LoadPicture_DropedFiles(DropDataObject& DragDrop_DataObject, std::int32_t FileIndex = 1,
                                 std::int32_t iconCx = 32, std::int32_t iconCy = 32,
                                 bool SaveFormat = false, std::int32_t iconBitDepth = 32);
    bool LoadPicture_PastedFiles(std::int32_t FileIndex, std::int32_t iconCx, std::int32_t iconCy,
                                 bool SaveFormat, std::int32_t iconBitDepth,
                                 std::int32_t& FileCount);
    bool GetDroppedFileNames(DropDataObject& OLEDragDrop_DataObject);
    // ListOfFiles[0] is name 1.
    std::int32_t GetPastedFileNames(std::vector<std::wstring>& ListOfFiles);
#endif

    // ---- rendering (alpha_dib_render.cpp) ----
    bool Render(dib_storage::Dc destinationDC, std::int32_t destX = 0, std::int32_t destY = 0,
                std::int32_t destWidth = 0, std::int32_t destHeight = 0, std::int32_t SrcX = 0,
                std::int32_t SrcY = 0, std::int32_t srcWidth = 0, std::int32_t srcHeight = 0,
                std::int32_t Opacity = 100, bool Blend = true, bool SetHalfTone = true,
                cAlphaDIB* destHostDIB = nullptr, std::int32_t grayScale = -1,
                float LightAdjustment = 0, float Angle = 0, bool CenterOnDestXY = false);
    // ---- end of loading and rendering ----

    // ---- saving (alpha_dib_save.cpp) ----
    // Each returns True when the encoded picture was written. A file target
    // is written beside itself first and replaces the old file only when
    // complete; PromptOverwrite never asks. A stream target is replaced by
    // the encoded bytes.
    bool SaveToFile_PNG(std::wstring_view FileName, bool PromptOverwrite = true);
    bool SaveToStream_PNG(std::vector<std::uint8_t>& outStream);
    bool SaveToFile_Bitmap(std::wstring_view FileName, bool KeepPreMultipliedPixels = false,
                           std::int32_t TransparentFillColor = 0, bool PromptOverwrite = true);
    bool SaveToStream_Bitmap(std::vector<std::uint8_t>& outStream,
                             bool KeepPreMultipliedPixels = false,
                             std::int32_t TransparentFillColor = 0);
    bool SaveToFile_JPG(std::wstring_view FileName, std::int32_t Quality = 70,
                        std::int32_t TransparentFillColor = 0, bool PromptOverwrite = true);
    bool SaveToStream_JPG(std::vector<std::uint8_t>& outStream, std::int32_t Quality = 70);
    bool SaveToFile_GIF(std::wstring_view FileName, bool UseAdaptivePalette = true,
                        std::uint8_t OpaquenessTolerance = 128, bool PromptOverwrite = true);
    bool SaveToStream_GIF(std::vector<std::uint8_t>& outStream, bool UseAdaptivePalette = true,
                          std::uint8_t OpaquenessTolerance = 128, bool PromptOverwrite = true);
    bool SaveToFile_TGA(std::wstring_view FileName, bool Compress = false,
                        bool ReduceBitDepth = false, bool AllowPreMultipliedPixels = false,
                        bool PromptOverwrite = true);
    bool SaveToStream_TGA(std::vector<std::uint8_t>& outStream, bool Compress = false,
                          bool ReduceBitDepth = false, bool AllowPreMultipliedPixels = false,
                          bool PromptOverwrite = true);
    // PropertyID -1 drops every PNG property; without a value the property
    // is removed. The IDs and values are cPNGwriter's.
    bool PngPropertySet(std::int32_t PropertyID,
                        const std::optional<PngValue>& PropertyValue = std::nullopt,
                        std::wstring_view Caption_Misc = {});
    PngValue PngPropertyGet(std::int32_t PropertyID, std::wstring_view Caption_Misc = {}) const;
    // ---- end of saving ----

    // ---- effects, regions and text (alpha_dib_effects.cpp, *_win.cpp) ----
    // Colours are 0x00BBGGRR; each needs a picture and returns False (0,
    // none) without one.
    bool MakeGrayScale(std::int32_t Formula);
    bool MakeLighterDarker(float Percent);
    bool MirrorImage(bool MirrorAxisX, bool MirrorAxisY);
    bool MakeImageInverse();
    bool MakeTransparent(std::int32_t TransparentColor, bool Revert = false);
    bool BlendToColor(std::int32_t BlendColor, std::int32_t BlendOpacity = 33);
    bool GetAlphaMask(ByteArray& outStream, bool as2dArray = true, bool asWordAligned = true,
                      bool asBottomUp = true, std::int32_t X = 0, std::int32_t Y = 0,
                      std::int32_t Width = 0, std::int32_t Height = 0) const;
    std::unique_ptr<cAlphaDIB> CreateDropShadow(std::int32_t blurDepth = 4,
                                                std::int32_t Color = 0xC0C0C0) const;
    bool RenderDropShadow_JIT(dib_storage::Dc hDC, std::int32_t X, std::int32_t Y,
                              std::int32_t blurDepth = 4, std::int32_t Color = 0xC0C0C0,
                              std::int32_t Opacity = 50, float LightAdjustment = 0,
                              cAlphaDIB* destHostDIB = nullptr);
    // Method bits: 1 left, 2 top, 4 right, 8 bottom (0 means all).
    bool TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y,
                   std::int32_t& Width, std::int32_t& Height);
    bool CreateCheckerBoard(std::int32_t CheckerSize = 12, std::int32_t FirstColor = 0xFFFFFF,
                            std::int32_t SecondColor = 0xC0C0C0);
    // Rows of width, height, bit depth and the colour count of that depth.
    std::int32_t SourceIconSizes(std::vector<std::array<std::int32_t, 4>>& sizeArray) const;
#ifdef _WIN32
    // An HRGN the caller owns, or null. Style 0 bounding box, 1 a span per
    // row, 2 a rectangle per run of visible pixels.
    void* CreateRegion(std::int32_t Style = 0, std::int32_t xOffset = 0,
                       std::int32_t yOffset = 0) const;
    // theFontHandle is an HFONT. Alignment takes the TA_* bits; BackColor
    // -1 draws the text alone, with its antialiasing as alpha.
    bool DrawText_hFont(void* theFontHandle, std::wstring_view theText, std::int32_t Alignment = 0,
                        std::int32_t destX = 0, std::int32_t destY = 0, std::int32_t destWidth = 0,
                        std::int32_t destHeight = 0, std::int32_t ForeColor = 0,
                        std::int32_t BackColor = -1, std::int32_t Opacity = 100,
                        std::int32_t grayScale = -1, float Angle = 0, bool CenterOnDestXY = false);
    bool DrawText_stdFont(IFont* theFont, std::wstring_view theText, std::int32_t Alignment = 0,
                          std::int32_t destX = 0, std::int32_t destY = 0,
                          std::int32_t destWidth = 0, std::int32_t destHeight = 0,
                          std::int32_t ForeColor = 0, std::int32_t BackColor = -1,
                          std::int32_t Opacity = 100, std::int32_t grayScale = -1, float Angle = 0,
                          bool CenterOnDestXY = false);
#endif

    // ---- resizing, copying and tiling (alpha_dib_resize.cpp) ----
    // ScaleMode 0 fit, 1 fit without enlarging, 2 stretch, other: own size.
    void ScaleImage(std::int32_t destWidth, std::int32_t destHeight, std::int32_t& newWidth,
                    std::int32_t& newHeight, std::int32_t ScaleMode = 1) const;
    // 0 keeps a side; a negative side mirrors along that axis.
    bool Resize(std::int32_t newWidth, std::int32_t newHeight);
    // A null cDIBclass is created (with this object's GDI+ token and
    // settings) and handed back through it.
    void CopyImageTo(std::unique_ptr<cAlphaDIB>& cDIBclass, std::int32_t newWidth = 0,
                     std::int32_t newHeight = 0, bool CopyOriginalFormat = false);
    void CopyImageTo(cAlphaDIB& target, std::int32_t newWidth = 0, std::int32_t newHeight = 0,
                     bool CopyOriginalFormat = false);
    // Fills the rectangle of destinationDC, or of destHostDIB when given,
    // with copies of the picture.
    bool TileImage(dib_storage::Dc destinationDC, std::int32_t destX, std::int32_t destY,
                   std::int32_t destWidth, std::int32_t destHeight, std::int32_t TileWidth = 0,
                   std::int32_t TileHeight = 0, std::int32_t ColumnGap = 0, std::int32_t RowGap = 0,
                   bool StaggerRows = false, bool FlipAlternateTilesX = false,
                   bool FlipAlternateTilesY = false, std::int32_t Opacity = 100,
                   std::int32_t grayScale = -1, float LightAdjustment = 0,
                   cAlphaDIB* destHostDIB = nullptr);
    // ---- end of effects and resizing ----

   private:
    void ReleaseCachedGdiPlus() {
        cachedGdiPlus_.reset();
    }
    bool Initialize(std::int32_t width, std::int32_t height, dib_storage::Contents contents);

    std::any tag_;
    std::shared_ptr<cPNGwriter> pngOptions_;
    bool highQualityInterpolation_ = false;
    dib_storage::Section section_;
    std::int32_t height_ = 0;
    std::int32_t width_ = 0;
    dib_storage::Dc ownDC_ = nullptr;
    dib_storage::Handle prevBitmap_ = nullptr;
    std::int32_t capabilityFlags_ = 0;
    std::int32_t imageType_ = NoImage;
    bool manageOwnDC_ = false;
    std::int32_t alpha_ = NoAlpha;
    std::uintptr_t gdiToken_ = 0;
    std::vector<std::uint8_t> originalBytes_;
    bool originalArePngFile_ = false;
    std::shared_ptr<cGDIPlus> cachedGdiPlus_;
    bool keepGDIplusActive_ = false;
    std::string lastLoadError_;
    std::string loadErrorMessage_;
    bool showLoadErrorMessages_ = false;
    bool exifUpright_ = false;
};

namespace GraphicParsers {

// The image's pixel buffer as Height rows of scanWidth bytes, bottom row
// first; empty when the image has none.
PixelRows PixelRowsView(cAlphaDIB& image);

// The image flattened onto an opaque colour (0x00BBGGRR): Height rows in the
// image's row order, 24-bit rows padded to 4 bytes or 32-bit rows.
void BlendOverColor(cAlphaDIB& image, std::int32_t fillColor, ByteArray& out, bool as24bpp);

}  // namespace GraphicParsers

// The GDI+ test of the image object: GDI+ present, a session starts (and,
// unless keepToken, is shut down again). `token` receives a kept session.
bool GdiPlusProbe(cGDIPlus* cached, bool keepToken, std::uintptr_t& token);
bool GdiPlusShutdownToken(cGDIPlus* cached, std::uintptr_t token);

// The GDI+ encoders of the saves (alpha_dib_gdiplus.cpp), given an
// empty FileName for a stream target; False where GDI+ is missing.
bool GdiPlusSaveToPNG(cAlphaDIB& image, std::wstring_view FileName,
                      std::vector<std::uint8_t>& outStream);
bool GdiPlusSaveToJPG(cAlphaDIB& image, std::wstring_view FileName,
                      std::vector<std::uint8_t>& outStream, std::int32_t Quality,
                      std::int32_t TransparentFillColor);
