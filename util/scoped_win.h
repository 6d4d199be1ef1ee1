// One small owner per Win32 release call. `Unique` owns a handle through a
// traits struct (its type, the value that means "none", and how to let it
// go); the scope guards below undo one call each: GetDC, SelectObject,
// BeginPaint, GlobalLock, OpenClipboard, a STGMEDIUM filled by GetData.
// Each can be moved, none can be copied.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <ole2.h>

#include <utility>

namespace scoped {

template <class T>
class Unique {
    typename T::Type h_ = T::Invalid();

   public:
    Unique() = default;
    explicit Unique(typename T::Type h) : h_(h) {}
    ~Unique() {
        if (h_ != T::Invalid()) T::Close(h_);
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : h_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) {
            if (h_ != T::Invalid()) T::Close(h_);
            h_ = other.release();
        }
        return *this;
    }
    typename T::Type get() const { return h_; }
    typename T::Type release() { return std::exchange(h_, T::Invalid()); }
};

// Most kernel calls give null on failure...
struct HandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
// ...but CreateFileW and CreateToolhelp32Snapshot give INVALID_HANDLE_VALUE.
struct FileTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
struct FindTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};
template <class H>
struct GdiTraits {
    using Type = H;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
// A DC from CreateCompatibleDC; one from GetDC is a WindowDc below.
struct MemoryDcTraits {
    using Type = HDC;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteDC(h); }
};
struct RegistryKeyTraits {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};
struct MenuTraits {
    using Type = HMENU;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DestroyMenu(h); }
};

struct BStringTraits {
    using Type = BSTR;
    static Type Invalid() { return nullptr; }
    static void Close(Type s) { SysFreeString(s); }
};
struct MetaFileTraits {
    using Type = HMETAFILE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteMetaFile(h); }
};
using BString = Unique<BStringTraits>;  // a BSTR handed over by a COM call
using MetaFile = Unique<MetaFileTraits>;

using Handle = Unique<HandleTraits>;
using File = Unique<FileTraits>;  // also a Toolhelp snapshot
using Find = Unique<FindTraits>;
using Bitmap = Unique<GdiTraits<HBITMAP>>;
using Font = Unique<GdiTraits<HFONT>>;
using Brush = Unique<GdiTraits<HBRUSH>>;
using Pen = Unique<GdiTraits<HPEN>>;
using MemoryDc = Unique<MemoryDcTraits>;
using RegistryKey = Unique<RegistryKeyTraits>;
using Menu = Unique<MenuTraits>;

// GetDC ... ReleaseDC. ReleaseDC needs the window the DC came from.
class WindowDc {
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;

   public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    WindowDc(WindowDc&& other) noexcept
        : hwnd_(other.hwnd_), dc_(std::exchange(other.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&&) = delete;
    HDC get() const { return dc_; }
};

// SelectObject ... SelectObject(previous): puts back what the DC held.
class Selection {
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;

   public:
    Selection(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(dc ? SelectObject(dc, object) : nullptr) {
        if (previous_ == HGDI_ERROR) previous_ = nullptr;
    }
    ~Selection() {
        if (previous_) SelectObject(dc_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    Selection(Selection&& other) noexcept
        : dc_(other.dc_), previous_(std::exchange(other.previous_, nullptr)) {}
    Selection& operator=(Selection&&) = delete;
};

// BeginPaint ... EndPaint.
class Painting {
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;

   public:
    explicit Painting(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~Painting() { EndPaint(hwnd_, &ps_); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    HDC get() const { return dc_; }
    // The part to be painted, in client coordinates.
    const RECT& area() const { return ps_.rcPaint; }
};

// GlobalLock ... GlobalUnlock.
class GlobalLocked {
    HGLOBAL memory_ = nullptr;
    void* data_ = nullptr;

   public:
    explicit GlobalLocked(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
    ~GlobalLocked() {
        if (data_) GlobalUnlock(memory_);
    }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
    GlobalLocked(GlobalLocked&& other) noexcept
        : memory_(other.memory_), data_(std::exchange(other.data_, nullptr)) {}
    GlobalLocked& operator=(GlobalLocked&&) = delete;
    void* get() const { return data_; }
};

// OpenClipboard ... CloseClipboard; open() says whether it opened.
class Clipboard {
    bool open_;

   public:
    explicit Clipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~Clipboard() {
        if (open_) CloseClipboard();
    }
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    bool open() const { return open_; }
};

// A STGMEDIUM a data object filled (IDataObject::GetData) ...
// ReleaseStgMedium, which frees its storage or tells its owner to.
class StgMedium {
    STGMEDIUM medium_{};

   public:
    StgMedium() = default;
    ~StgMedium() {
        if (medium_.tymed != TYMED_NULL) ReleaseStgMedium(&medium_);
    }
    StgMedium(const StgMedium&) = delete;
    StgMedium& operator=(const StgMedium&) = delete;
    // For the call that fills it; it must be empty then.
    STGMEDIUM* out() { return &medium_; }
    const STGMEDIUM& get() const { return medium_; }
};

// A COM interface pointer: Release once. It takes over a reference the
// caller already holds (as from an out-parameter); it never adds one.
template <class I>
class Com {
    I* p_ = nullptr;

   public:
    Com() = default;
    explicit Com(I* p) : p_(p) {}
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Com& operator=(Com&& other) noexcept {
        if (this != &other) {
            if (p_) p_->Release();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    I* release() { return std::exchange(p_, nullptr); }
};

// CoInitializeEx ... CoUninitialize. S_FALSE (the thread was already in an
// apartment) must be balanced as well as S_OK, so the test is SUCCEEDED.
class ComApartment {
    HRESULT hr_;

   public:
    explicit ComApartment(DWORD model) : hr_(CoInitializeEx(nullptr, model)) {}
    ~ComApartment() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace scoped
