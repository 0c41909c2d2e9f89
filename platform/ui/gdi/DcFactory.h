// The seam between the window manager and GDI: a device context over a
// window's backing surface (or the screen), and the Qt forms of GDI objects
// for the controls that host Qt widgets.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>

#include "platform/core/Export.h"
#include "platform/ui/gdi/Gdi.h"

// A DC drawing into `surface` (Format_ARGB32_Premultiplied), whose device
// point (0,0) is surface pixel `origin`. `clip` is the region the DC may draw
// in, in device coordinates (relative to origin); an empty region means the
// whole surface. The surface must outlive the DC. GetObjectType gives OBJ_DC.
PLATFORM_API HDC GdiCreateSurfaceDC(QImage* surface, QPoint origin, const QRegion& clip);
// Releases a DC made by GdiCreateSurfaceDC; selected objects stay alive.
PLATFORM_API void GdiReleaseSurfaceDC(HDC dc);
// The screen DC (GetDC(NULL)): measures and makes compatible objects; what is
// drawn into it is dropped. Release it with GdiReleaseSurfaceDC.
PLATFORM_API HDC GdiCreateScreenDC();
// Moves a surface DC onto a new surface, origin and clip (a window resized
// while a DC is out).
PLATFORM_API void GdiRetargetSurfaceDC(HDC dc, QImage* surface, QPoint origin, const QRegion& clip);

// Qt forms of GDI objects; an invalid handle gives the default value.
PLATFORM_API QFont GdiQFont(HFONT font);
PLATFORM_API QImage GdiBitmapImage(HBITMAP bitmap);
// Icon or cursor picture with its hot spot; systemId is the IDI_/IDC_ number
// of a system icon or cursor (0 for a loaded one).
PLATFORM_API bool GdiIconImage(HICON icon, QImage* image, QPoint* hotspot, int* systemId);
PLATFORM_API HICON GdiCreateIconFromImage(const QImage& image, QPoint hotspot, bool isIcon);
// A system icon or cursor by its IDI_/IDC_ number (LoadIcon/LoadCursor with
// a null module); the same handle every time.
PLATFORM_API HICON GdiSystemIcon(int id, bool cursor);
PLATFORM_API COLORREF GdiBrushColor(HBRUSH brush);
// The pixels of a region (empty for an invalid handle).
PLATFORM_API QRegion GdiQRegion(HRGN rgn);
// GBK text to and from Qt.
PLATFORM_API QString GdiFromGbk(const char* text, int len = -1);
PLATFORM_API std::string GdiToGbk(const QString& text);
