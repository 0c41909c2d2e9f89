// The drawing functions with which the controls (and the program's own
// painted panels) paint over plain device contexts: gradients, transparent
// and greyed bitmaps, skin frames, button faces, lines, and bitmaps made from
// .bmp images and packed DIBs. None keeps state; every GDI object a function
// creates it also selects out and deletes before it returns.
#pragma once

#include "platform/ui/Afx.h"

// Linear gradient over the rectangle; direction 0 left to right, 1 top to
// bottom. The colour `to` is approached, not reached (last band n-1/n).
AFX_EXT_API void GradientFill(HDC hdc, const RECT* rect, COLORREF from, COLORREF to,
                              DWORD direction);
// Two gradients split by rows: down to bottom - lowerHeight from -> middle,
// the lowest lowerHeight rows middle -> to, both in `direction`.
AFX_EXT_API void GradientFillEx(HDC hdc, const RECT* rect, COLORREF from, COLORREF middle,
                                COLORREF to, int lowerHeight, DWORD direction);
// Bilinear four-corner gradient, pixel by pixel; both edges inclusive.
AFX_EXT_API void GradientFillRect(HDC hdc, const RECT* rect, COLORREF topLeft, COLORREF bottomLeft,
                                  COLORREF topRight, COLORREF bottomRight);
// MoveTo/LineTo (end point excluded); colour 0xFFFFFFFF draws with the DC's pen.
AFX_EXT_API void DrawLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color);
AFX_EXT_API void DrawBitmap(CDC* dc, RECT* rect, HBITMAP bitmap, COLORREF transparent, int enabled,
                            int stretch);
// Fit mode 0 own size at the top-left, 1 centred where smaller, else the
// whole rectangle. Greyed when not enabled, lightened by a factor != 0.
AFX_EXT_API void DrawTransparentBitmap(HDC hdc, RECT* rect, HBITMAP bitmap, int fit, int enabled,
                                       COLORREF transparent, double lighten);
AFX_EXT_API void TransparentBlt2(HDC dst, int x, int y, int width, int height, HDC src, int sx,
                                 int sy, int sourceWidth, int sourceHeight, UINT transparent);
AFX_EXT_API void SetDisabledBitmap(HDC hdc, const RECT* rect, COLORREF transparent);
AFX_EXT_API void SetLightenBitmap(HDC hdc, const RECT* rect, double factor, COLORREF transparent);
// Nine-slice frame from the borders of a skin bitmap; the centre is left.
AFX_EXT_API void FrameRectFromBitmap(HDC hdc, const RECT* rect, HBITMAP bitmap, int left, int top,
                                     int right, int bottom);
// Button face and frame; state bits 0x0004 pushed, 0x0002 disabled, 0x0200
// hot, 0x0008 focused, chosen in that order.
AFX_EXT_API void DrawButtonFrame(HDC hdc, const RECT* rect, UINT state);
AFX_EXT_API void GetTabClientRect(HWND tab, RECT* rect);
// A DIB section from a whole .bmp file of `length` bytes; null when the
// file is shorter than its headers, colour table or pixel rows claim. The
// caller deletes it.
AFX_EXT_API HBITMAP CreateInterBitmap(BYTE* image, int length);
// A palette from a packed DIB's colour table; null when it has none.
AFX_EXT_API HPALETTE CreatePaletteFromDIBitmap(BYTE* dib);
// A screen bitmap from a packed DIB. The DIB carries no length, so the
// bits are taken only when the header is sane (sizes, depth, colour count)
// and, with `length` given (not 0), only when the rows fit inside it.
AFX_EXT_API HBITMAP CreateDDBFromPackedDIBitmap(BYTE* dib, HPALETTE palette, DWORD length = 0);

// The byte size of a packed DIB's header and colour table, or -1 when the
// header is not one the functions above accept.
AFX_EXT_API int PackedDIBHeaderSize(const BITMAPINFOHEADER* header);
// The byte size of a packed DIB's pixel rows (DWORD-aligned), or -1.
AFX_EXT_API long long PackedDIBImageSize(const BITMAPINFOHEADER* header);
