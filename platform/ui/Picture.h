// Picture objects (IPicture) over decoded images: BMP, GIF (its first
// image), PNG, JPEG and ICO, loaded from a stream (OleLoadPicture), a file
// or a resource. Sizes are in HIMETRIC (0.01 mm; 2540 to the inch at the
// layer's 96 pixels per inch); Render takes the source rectangle in HIMETRIC
// with y counted up from the bottom edge, as stored pictures are.
#pragma once

#include "platform/ui/ComBase.h"
#include "platform/ui/gdi/Gdi.h"

typedef UINT OLE_HANDLE;
typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

#define PICTURE_SCALABLE 0x1
#define PICTURE_TRANSPARENT 0x2

// The data is no picture of a known format, or it is damaged.
#define CTL_E_INVALIDPICTURE ((HRESULT)0x800A01E1)

#define HIMETRIC_PER_INCH 2540

class IPicture : public IUnknown
{
public:
    // The picture's GDI object (an HBITMAP for PICTYPE_BITMAP, an HICON for
    // PICTYPE_ICON), made on first use and owned by the picture: it is
    // deleted with the last Release.
    virtual HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) = 0;
    // Pictures of the layer carry no palette: always 0.
    virtual HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // Draws the source rectangle (HIMETRIC; y from the bottom, so the usual
    // call passes 0, height, width, -height) stretched into (x, y, cx, cy) of
    // `dc` in logical units. Transparent pixels leave the DC's pixels. A
    // source or target extent of the other sign mirrors the picture.
    virtual HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy,
                                             OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                                             OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                                             LPCRECT bounds) = 0;
    // PICTURE_TRANSPARENT when the picture has transparent pixels.
    virtual HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) = 0;

protected:
    ~IPicture() = default;
};
typedef IPicture* LPPICTURE;

extern PLATFORM_API const IID IID_IPicture;

// Loads a picture from `size` bytes of the stream at its position (0: the
// rest of the stream). `runMode` is kept for the caller; pictures of the
// layer never keep the original bytes. riid is IID_IPicture or IID_IUnknown.
// Data of no known format, or damaged: CTL_E_INVALIDPICTURE and *object null.
PLATFORM_API HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID riid,
                                    void** object);
// The same from a file (`path` in the ANSI code page); a file that cannot be
// read: E_FAIL with ERROR_* in GetLastError.
PLATFORM_API HRESULT OleLoadPicturePath(LPCSTR path, REFIID riid, void** object);
// The same from a resource of the module (any type; RT_BITMAP resources are
// DIBs without their file header).
PLATFORM_API HRESULT OleLoadPictureResource(HMODULE module, LPCSTR name, LPCSTR type, REFIID riid,
                                            void** object);

// HIMETRIC and pixels at the layer's 96 pixels per inch (GetDeviceCaps
// LOGPIXELSX/LOGPIXELSY), rounded as MulDiv rounds.
PLATFORM_API LONG HimetricFromPixels(LONG pixels);
PLATFORM_API LONG PixelsFromHimetric(LONG himetric);
