// LOAD and the start-up preview through the window: a picture of the slot's
// size is taken as it is, a PNG stored byte for byte and any other picture
// as a PNG of the same pixels; one of another size is named and offered to
// fit, before it is decoded; a cancelled dialog changes nothing.
#include "tools/driver/driver_win.h"
#include "e2e_test.h"
#include "fit_pictures.h"
#include "webp_pictures.h"

#include "app/control_ids.h"
#include "imaging/alpha_dib.h"
#include "util/scoped_win.h"

#include <gtest/gtest.h>

#include <set>

using namespace driver;

namespace {

// A patterned picture of any size, as a PNG saved by the engine or as a
// plain 24-bit BMP.
bool MakePicture(const std::wstring& path, int width, int height, bool asBmp) {
    auto colour = [](int x, int y) { return RGB(x % 256, y % 256, (x + y) % 200); };
    if (asBmp) {
        const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih{};
        ih.biSize = sizeof(ih);
        ih.biWidth = width;
        ih.biHeight = height;
        ih.biPlanes = 1;
        ih.biBitCount = 24;
        ih.biSizeImage = row * height;
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(fh) + sizeof(ih);
        fh.bfSize = fh.bfOffBits + ih.biSizeImage;
        std::string bytes(reinterpret_cast<const char*>(&fh), sizeof(fh));
        bytes.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
        std::string line(row, '\0');
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF c = colour(x, y);
                line[x * 3] = static_cast<char>(GetBValue(c));
                line[x * 3 + 1] = static_cast<char>(GetGValue(c));
                line[x * 3 + 2] = static_cast<char>(GetRValue(c));
            }
            bytes += line;
        }
        return WriteFileBytes(path, bytes);
    }
    cAlphaDIB dib;
    if (!dib.InitializeDIB(width, height)) return false;
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 5) dib.SetPixel(x, y, colour(x, y));
    return dib.SaveToFile_PNG(path);
}

// Premultiplied pixels of a picture file as the engine reads it.
std::vector<uint8_t> Pixels(const std::wstring& path) {
    cAlphaDIB dib;
    if (!dib.LoadPicture_File(path, 256, 256, false, 32)) return {};
    const uint8_t* bits = dib.BitsPointer();
    return bits ? std::vector<uint8_t>(bits, bits + size_t(dib.Width()) * dib.Height() * 4)
                : std::vector<uint8_t>{};
}

// How many distinct colours the preview box shows on the screen.
size_t PreviewColours(HWND form) {
    RECT rc;
    GetWindowRect(Control(form, ids::Picture1), &rc);
    scoped::WindowDc screen(nullptr);
    std::set<COLORREF> colours;
    for (int y = rc.top + 2; y < rc.bottom - 2; y += 9)
        for (int x = rc.left + 2; x < rc.right - 2; x += 9)
            colours.insert(GetPixel(screen.get(), x, y));
    return colours.size();
}

class Intake : public FreshInstallTest {
   protected:
    void SetUp() override {
        FreshInstallTest::SetUp();
        stored_ = prog_ + L"\\bg_main.png";
    }
    void Load(HWND form, const std::wstring& path) {
        ClickPictureButton(form, 1);
        ASSERT_TRUE(app_->AnswerOpenDialog(path));
    }
    std::wstring stored_;
};

TEST_F(Intake, StartUpPreviewOfTheStoredPicture) {
    CopyFileW(DemoSample(L"bg_main.png").c_str(), stored_.c_str(), FALSE);
    HWND form = Start();
    ASSERT_TRUE(form);
    EXPECT_FALSE(app_->WaitMessageBox(1000ms));
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"2048x768");
}

TEST_F(Intake, StartUpWithAWrongSizedStoredPictureSaysSoThenOpens) {
    ASSERT_TRUE(MakePicture(stored_, 1024, 768, false));
    App app(AppExe(root_));
    auto box = app.WaitMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"The dimension must be 2048x768");
    EXPECT_EQ(box->icon, Icon::Stop);
    app.Answer(*box, L"OK");
    HWND form = app.WaitMainWindow();
    ASSERT_TRUE(form);
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"Size");
}

TEST_F(Intake, PngOfTheSlotSizeIsStoredByteForByteAndPreviewed) {
    const std::wstring picture = DemoSample(L"bg_main.png");
    ASSERT_TRUE(ReadFileBytes(picture));
    HWND form = Start();
    ASSERT_TRUE(form);
    const size_t blank = PreviewColours(form);
    Load(form, picture);
    ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
    EXPECT_FALSE(app_->WaitMessageBox(500ms));
    EXPECT_TRUE(ReadFileBytes(stored_) == ReadFileBytes(picture));  // byte for byte
    EXPECT_GT(PreviewColours(form), blank + 10);
}

TEST_F(Intake, BmpIsStoredAsPngOfTheSamePixels) {
    const std::wstring picture = root_ + L"\\picture.BMP";
    ASSERT_TRUE(MakePicture(picture, 2048, 768, true));
    HWND form = Start();
    ASSERT_TRUE(form);
    Load(form, picture);
    ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
    EXPECT_FALSE(app_->WaitMessageBox(500ms));
    const auto bytes = ReadFileBytes(stored_);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto pixels = Pixels(picture);
    ASSERT_EQ(pixels.size(), 2048u * 768u * 4u);
    EXPECT_TRUE(Pixels(stored_) == pixels);
}

// GIF, TGA and WebP pictures are stored as PNGs of the pixels the engine
// reads from them.
TEST_F(Intake, GifTgaAndWebpOfTheSlotSizeAreStoredAsPng) {
    cAlphaDIB source;
    ASSERT_TRUE(source.InitializeDIB(2048, 768));
    for (int y = 0; y < 768; y += 3)
        for (int x = 0; x < 2048; x += 2)
            source.SetPixel(x, y, RGB(x % 256, y % 256, (x + y) % 200));
    const std::wstring gif = root_ + L"\\picture.gif";
    const std::wstring tga = root_ + L"\\picture.tga";
    ASSERT_TRUE(source.SaveToFile_GIF(gif));
    ASSERT_TRUE(source.SaveToFile_TGA(tga, true));
    HWND form = Start();
    ASSERT_TRUE(form);
    for (const std::wstring& picture : {gif, tga, webppics::Path("slot.webp")}) {
        DeleteFileW(stored_.c_str());
        Load(form, picture);
        ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
        // The size reads the same after the first load: wait for the file.
        for (int i = 0; i < 200 && !Exists(stored_); ++i) Sleep(50);
        EXPECT_FALSE(app_->WaitMessageBox(500ms));
        const auto bytes = ReadFileBytes(stored_);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        const auto pixels = Pixels(picture);
        ASSERT_EQ(pixels.size(), 2048u * 768u * 4u);
        EXPECT_TRUE(Pixels(stored_) == pixels);
    }
}

// Another size is named by its size and offered to fit; No changes nothing.
TEST_F(Intake, WrongSizeIsOfferedToFitAndNoChangesNothing) {
    const std::wstring picture = root_ + L"\\narrow.png";
    ASSERT_TRUE(MakePicture(picture, 2047, 768, false));
    CopyFileW(DemoSample(L"bg_main.png").c_str(), stored_.c_str(), FALSE);
    HWND form = Start();
    ASSERT_TRUE(form);
    ASSERT_EQ(Text(Control(form, ids::LSize)), L"2048x768");
    Load(form, picture);
    auto box = app_->WaitMessageBox(15s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text,
              L"The dimension must be 2048x768\nThe picture is 2047x768.\n"
              L"Fit the picture to the background?");
    EXPECT_EQ(box->icon, Icon::Question);
    EXPECT_EQ(box->buttons.size(), 2u);  // Yes and No
    EXPECT_TRUE(app_->Answer(*box, L"No"));
    EXPECT_FALSE(app_->WaitMessageBox(500ms));
    EXPECT_TRUE(ReadFileBytes(stored_) == ReadFileBytes(DemoSample(L"bg_main.png")));
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"2048x768");
}

// A phone's photo, and its twin stored on its side with an EXIF
// orientation: each asked about at its upright size, fitted on Yes, stored
// and previewed; the twin comes out as the photo does.
TEST_F(Intake, PhonePhotoAndItsTurnedTwinAreFittedOnYes) {
    const std::wstring photo = root_ + L"\\photo.jpg", twin = root_ + L"\\twin.JPG";
    ASSERT_TRUE(fitpics::PhoneJpeg(photo, false));
    ASSERT_TRUE(fitpics::PhoneJpeg(twin, true));
    HWND form = Start();
    ASSERT_TRUE(form);
    const size_t blank = PreviewColours(form);
    std::vector<std::uint8_t> photoSlot;
    for (const std::wstring& picture : {photo, twin}) {
        DeleteFileW(stored_.c_str());
        if (picture == photo)
            Load(form, picture);
        else
            ASSERT_TRUE(app_->DropFiles(form, {picture}));
        auto box = app_->WaitMessageBox(15s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text,
                  L"The dimension must be 2048x768\nThe picture is 4032x3024.\n"
                  L"Fit the picture to the background?");
        ASSERT_TRUE(app_->Answer(*box, L"Yes"));
        for (int i = 0; i < 200 && !Exists(stored_); ++i) Sleep(50);
        ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
        EXPECT_FALSE(app_->WaitMessageBox(500ms));
        const auto stored = fitpics::Pixels(stored_);
        EXPECT_TRUE(stored == fitpics::ExpectedSlot(picture));
        if (picture == photo) photoSlot = stored;
        EXPECT_GT(PreviewColours(form), blank + 10);
    }
    EXPECT_GT(fitpics::Psnr(fitpics::Pixels(stored_), photoSlot), 30.0);
}

// The dialog's first file type lists every format the engine reads and
// what the system's imaging codecs may; a cancelled dialog changes nothing.
TEST_F(Intake, DialogOffersWebpAndTheSystemsFormats) {
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 1);
    const std::vector<std::wstring> types = app_->OpenDialogFileTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0],
              L"Pictures (*.png;*.bmp;*.jpg;*.jpeg;*.gif;*.tga;*.webp;*.heic;*.heif;*.avif)");
    EXPECT_EQ(types[2], L"All files (*.*)");
    ASSERT_TRUE(app_->AnswerOpenDialog(L""));
    EXPECT_FALSE(Exists(stored_));
}

// LOAD of a phone's photo on a Windows whose platform reads no JPEG, and a
// WebP dropped on the window: the engine's own readers measure each by its
// header before decoding it, and fit it on Yes into the slot that their
// decode gives.
TEST_F(Intake, PhotosAreReadByTheEngineItself) {
    const std::wstring photo = root_ + L"\\photo.jpg";
    ASSERT_TRUE(fitpics::PhoneJpeg(photo, false));
    const fitpics::WithoutPlatformJpeg noPlatform;
    HWND form = Start();
    ASSERT_TRUE(form);
    const struct {
        std::wstring file;
        bool dropped;
        std::wstring size;
    } cases[] = {{photo, false, L"4032x3024"}, {webppics::Path("wall.webp"), true, L"1600x1200"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        DeleteFileW(stored_.c_str());
        if (c.dropped)
            ASSERT_TRUE(app_->DropFiles(form, {c.file}));
        else
            Load(form, c.file);
        auto box = app_->WaitMessageBox(15s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, L"The dimension must be 2048x768\nThe picture is " + c.size +
                                 L".\nFit the picture to the background?");
        ASSERT_TRUE(app_->Answer(*box, L"Yes"));
        for (int i = 0; i < 200 && !Exists(stored_); ++i) Sleep(50);
        ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
        EXPECT_FALSE(app_->WaitMessageBox(500ms));
        EXPECT_TRUE(fitpics::Pixels(stored_) == fitpics::ExpectedSlot(c.file));
    }
}

// Files dropped on the window: LOAD of the first one, with LOAD's checks.
TEST_F(Intake, DroppedPictureIsLoadedLikeAPickedOne) {
    const std::wstring picture = DemoSample(L"bg_main.png");
    HWND form = Start();
    ASSERT_TRUE(form);
    EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    const size_t blank = PreviewColours(form);
    ASSERT_TRUE(app_->DropFiles(form, {picture, DemoSample(L"bg_load.png")}));
    ASSERT_TRUE(WaitText(Control(form, ids::LSize), L"2048x768"));
    EXPECT_FALSE(app_->WaitMessageBox(500ms));
    EXPECT_TRUE(ReadFileBytes(stored_) == ReadFileBytes(picture));
    EXPECT_GT(PreviewColours(form), blank + 10);
}

// A file no reader takes is said to be one (after anything the engine itself
// said about it), not measured against the slot's size.
TEST_F(Intake, FileThatIsNoPictureIsSaidToBeOne) {
    const std::wstring notes = root_ + L"\\notes.png";
    ASSERT_TRUE(WriteFileBytes(notes, "just some notes, not a picture"));
    HWND form = Start();
    ASSERT_TRUE(form);
    for (bool dropped : {false, true}) {
        if (dropped)
            ASSERT_TRUE(app_->DropFiles(form, {notes}));
        else
            Load(form, notes);
        std::optional<MessageBoxInfo> box;
        for (int i = 0; i < 3; ++i) {
            box = app_->WaitMessageBox(15s);
            ASSERT_TRUE(box);
            if (box->text.rfind(L"This file could not be read as a picture.", 0) == 0) break;
            app_->Answer(*box, L"OK");  // the engine's own word on the file
        }
        EXPECT_EQ(box->text.rfind(L"This file could not be read as a picture.", 0), 0u)
            << testing::PrintToString(box->text);
        EXPECT_EQ(box->icon, Icon::Stop);
        app_->Answer(*box, L"OK");
    }
    EXPECT_FALSE(Exists(stored_));
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"Size");
}

// A picture that cannot be stored beside the program is said so, and the
// window goes on showing what MAKE would build.
TEST_F(Intake, PictureThatCannotBeStoredLeavesThePreview) {
    ASSERT_TRUE(CreateDirectoryW(stored_.c_str(), nullptr));  // nothing can replace a folder
    HWND form = Start();
    ASSERT_TRUE(form);
    const size_t blank = PreviewColours(form);
    Load(form, DemoSample(L"bg_main.png"));
    auto box = app_->WaitMessageBox(15s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text.rfind(L"The picture could not be stored: ", 0), 0u)
        << testing::PrintToString(box->text);
    EXPECT_GT(box->text.size(), std::wstring(L"The picture could not be stored: ").size() + 2);
    EXPECT_EQ(box->icon, Icon::Stop);
    app_->Answer(*box, L"OK");
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"Size");
    EXPECT_LT(PreviewColours(form), blank + 10);  // still no picture
}

TEST_F(Intake, CancelledDialogChangesNothing) {
    HWND form = Start();
    ASSERT_TRUE(form);
    ClickPictureButton(form, 1);
    ASSERT_TRUE(app_->AnswerOpenDialog(L""));
    EXPECT_FALSE(app_->WaitMessageBox(1500ms));
    EXPECT_FALSE(Exists(stored_));
    EXPECT_EQ(Text(Control(form, ids::LSize)), L"Size");
}

}  // namespace
