#include "app/form1_look_win.h"

namespace look {
namespace {

void VerticalGradient(HDC dc, RECT rc, COLORREF top, COLORREF bottom) {
    TRIVERTEX v[2] = {};
    v[0].x = rc.left;
    v[0].y = rc.top;
    v[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    v[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    v[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    v[1].x = rc.right;
    v[1].y = rc.bottom;
    v[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    v[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    v[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    GRADIENT_RECT r{0, 1};
    GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
}

void Text(HDC dc, const wchar_t* text, int x, int y, int heightPx, int weight, COLORREF color) {
    HFONT font = CreateFontW(-heightPx, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    TextOutW(dc, x, y, text, lstrlenW(text));
    SelectObject(dc, old);
    DeleteObject(font);
}

HBITMAP MakeBitmap(int width, int height, HDC& mem, HGDIOBJ& old) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    old = SelectObject(mem, bmp);
    return bmp;
}

}  // namespace

HBITMAP DrawBackground(int width, int height) {
    HDC dc;
    HGDIOBJ old;
    HBITMAP bmp = MakeBitmap(width, height, dc, old);
    VerticalGradient(dc, {0, 0, width, height}, RGB(22, 28, 44), RGB(8, 10, 16));

    // Frame: a thin light line inset from the edge.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(70, 86, 120));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, 3, 3, width - 7, height - 3, 10, 10);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    Text(dc, L"PENNAWAY", 14, 6, 24, FW_HEAVY, RGB(235, 240, 250));
    Text(dc, L"FIFA 10 menu backgrounds", 172, 14, 13, FW_NORMAL, RGB(140, 155, 185));

    // The coloured bar behind the link row.
    VerticalGradient(dc, {6, 546, width - 10, 572}, RGB(30, 110, 60), RGB(12, 60, 30));

    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

HBITMAP BlankPreview(int width, int height) {
    HDC dc;
    HGDIOBJ old;
    HBITMAP bmp = MakeBitmap(width, height, dc, old);
    VerticalGradient(dc, {0, 0, width, height}, RGB(40, 44, 52), RGB(24, 26, 32));
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

void DrawRegionMarker(HDC dc, int x, int y, int width, int height) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, x, y, x + width, y + height);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

}  // namespace look
