// The owners of Win32 handles let go exactly once, and the scope guards put
// back what they changed.
#include "util/scoped_win.h"

#include <gtest/gtest.h>

namespace {

bool IsGdiObject(HGDIOBJ h) {
    return GetObjectType(h) != 0;
}

TEST(Scoped, UniqueLetsGoOnceAndMovesOwnership) {
    HBRUSH raw = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(IsGdiObject(raw));
    {
        scoped::Brush first(raw);
        scoped::Brush second(std::move(first));
        EXPECT_EQ(first.get(), nullptr);
        EXPECT_EQ(second.get(), raw);
        scoped::Brush third;
        third = std::move(second);
        EXPECT_TRUE(IsGdiObject(raw));
    }
    EXPECT_FALSE(IsGdiObject(raw));

    HBRUSH kept = CreateSolidBrush(RGB(4, 5, 6));
    { EXPECT_EQ(scoped::Brush(kept).release(), kept); }
    EXPECT_TRUE(IsGdiObject(kept));
    DeleteObject(kept);

    // Assigning over an owner lets its old object go at once.
    HBRUSH a = CreateSolidBrush(0), b = CreateSolidBrush(0);
    scoped::Brush owner(a);
    owner = scoped::Brush(b);
    EXPECT_FALSE(IsGdiObject(a));
    EXPECT_TRUE(IsGdiObject(b));
}

TEST(Scoped, FileOwnerTakesInvalidHandleValueAsNone) {
    // Nothing to close, and no attempt to close INVALID_HANDLE_VALUE (the
    // current process's pseudo handle).
    { scoped::File none(INVALID_HANDLE_VALUE); }
    wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"pws", 0, name);
    {
        scoped::File file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_NE(file.get(), INVALID_HANDLE_VALUE);
        // Held without sharing: a second open fails while it is owned...
        EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    // ...and succeeds once it has gone.
    scoped::File again(CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_NE(again.get(), INVALID_HANDLE_VALUE);
    again = scoped::File();
    DeleteFileW(name);
}

TEST(Scoped, SelectionPutsThePreviousObjectBack) {
    scoped::MemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc.get());
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BRUSH);
    scoped::Brush brush(CreateSolidBrush(RGB(9, 9, 9)));
    {
        scoped::Selection selected(dc.get(), brush.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), brush.get());
        scoped::Selection moved(std::move(selected));  // restores once, from here
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), original);
}

TEST(Scoped, WindowDcAndGlobalLockAreUndone) {
    HDC screen = nullptr;
    {
        scoped::WindowDc dc(nullptr);
        screen = dc.get();
        EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_TRUE(memory);
    {
        scoped::GlobalLocked locked(memory);
        ASSERT_TRUE(locked.get());
        EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 1u);
    }
    EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(memory);
}

TEST(Scoped, MetaFileIsDeleted) {
    HDC recording = CreateMetaFileW(nullptr);
    ASSERT_TRUE(recording);
    Rectangle(recording, 0, 0, 10, 10);
    HMETAFILE raw = CloseMetaFile(recording);
    ASSERT_TRUE(IsGdiObject(raw));
    { const scoped::MetaFile metafile(raw); }
    EXPECT_FALSE(IsGdiObject(raw));
}

TEST(Scoped, ClipboardIsClosedAgain) {
    HWND owner =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    {
        const scoped::Clipboard clipboard(owner);
        ASSERT_TRUE(clipboard.open());
        EXPECT_EQ(GetOpenClipboardWindow(), owner);
    }
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    DestroyWindow(owner);
}

// A COM object that only counts its references.
struct Counted : IUnknown {
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

TEST(Scoped, ComPointerReleasesTheReferenceItTookOver) {
    Counted object;
    {
        scoped::Com<IUnknown> first(&object);
        EXPECT_EQ(object.refs, 1u);
        scoped::Com<IUnknown> second(std::move(first));
        EXPECT_EQ(first.get(), nullptr);
    }
    EXPECT_EQ(object.refs, 0u);
}

// ReleaseStgMedium lets the medium's owner go when it names one, and frees
// the memory itself otherwise.
TEST(Scoped, StgMediumIsReleased) {
    Counted owner;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_TRUE(memory);
    {
        scoped::StgMedium medium;
        EXPECT_EQ(medium.get().tymed, static_cast<DWORD>(TYMED_NULL));
        STGMEDIUM* m = medium.out();
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = memory;
        m->pUnkForRelease = &owner;
    }
    EXPECT_EQ(owner.refs, 0u);
    GlobalFree(memory);           // the owner's
    { scoped::StgMedium empty; }  // nothing to release
}

}  // namespace
