// The GDI interface the system draws with: objects (pens, brushes, fonts,
// bitmaps, regions, palettes), device contexts over QImage surfaces, text,
// shapes, raster operations, system colours and metrics, icons and image
// lists. Handles resolve through the layer's object map, so a stale or
// deleted handle is refused (GetObjectType answers 0) instead of followed.
// Narrow text is GBK.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/Coords.h"

// ---- object types, stock objects -------------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
// A window or screen DC and a memory DC have different type numbers, so code that asks whether a
// handle is a DC has to accept OBJ_DC and OBJ_MEMDC.
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11

// These are indexes for GetStockObject, not handles, and 0 is a real index. Number 9 is left out
// of the sequence.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// The colours of these two stock objects belong to the DC and are changed with SetDCBrushColor and
// SetDCPenColor, which saves creating an object for each colour.
#define DC_BRUSH 18
#define DC_PEN 19

// An ordinary COLORREF keeps its top byte zero, so white is 0x00FFFFFF and cannot be mistaken for
// this value. CLR_NONE has the same bits; which meaning applies depends on the function.
#define CLR_INVALID 0xFFFFFFFF
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u
#define GDI_ERROR 0xFFFFFFFFu
// A failure value for handle results that is distinct from null. The cast through LONG_PTR widens
// -1 to the full width of a handle.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// ---- pens, brushes ------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
// Separates the line style from the cap, join and type bits: PS_GEOMETRIC | PS_ENDCAP_FLAT |
// PS_DOT is 0x00010202, and masking it leaves 2, which is PS_DOT.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_FLAT 0x00000200
#define PS_JOIN_MITER 0x00002000
#define PS_GEOMETRIC 0x00010000
// Zero, so it cannot be found with a bit test; a pen is cosmetic when PS_GEOMETRIC is absent.
#define PS_COSMETIC 0x00000000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// The width is a POINT, but in GDI the pen width is its x member and y carries no meaning.
struct LOGPEN
{
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
struct LOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ number for BS_HATCHED, a bitmap handle for BS_PATTERN.
    // It is as wide as a pointer so that a handle fits.
    ULONG_PTR lbHatch;
};
typedef LOGPEN* LPLOGPEN;
typedef LOGBRUSH* LPLOGBRUSH;

// ---- fonts ------------------------------------------------------------------
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
// Pitch sits in the low two bits and the family in the high four, so both share one byte:
// FF_MODERN | FIXED_PITCH is 0x31.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
// Named the wrong way round by GDI convention: in tmPitchAndFamily this bit is set for a
// variable-pitch font and clear for a fixed one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// The 60-byte layout the profile stores (section "LISTFONT").
struct LOGFONTA
{
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading. A point size converts as -MulDiv(points, dpi, 72): 9 points at 96 dpi is -12, and
    // 10 points is -13 after rounding.
    LONG lfHeight;
    LONG lfWidth;
    // Escapement and orientation are in tenths of a degree, so 900 is a quarter turn.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The size includes the terminating zero, which leaves 31 bytes for the name. In GBK a Chinese
    // character takes two of them.
    CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONT;
typedef LOGFONTA* PLOGFONT;
// Five LONGs make 20 bytes, the eight BYTEs 8 and the face name 32, 60 in total. A wider LONG or
// an added field would make stored records unreadable, so the build stops instead.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONT keeps its 32-bit layout");

struct TEXTMETRICA
{
    // The cell height is tmAscent + tmDescent. Internal leading is already inside it, while
    // tmExternalLeading is extra space to be added between lines.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRIC;
// Eleven LONGs and nine BYTEs come to 53 bytes, which alignment rounds up to 56.
static_assert(sizeof(TEXTMETRICA) == 56);

// ---- bitmaps and DIBs -------------------------------------------------------
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
// Says what the colour table of a DIB holds: RGBQUAD entries, or with DIB_PAL_COLORS 16-bit
// indexes into the palette of the DC.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included. Step through rows with this value, not
    // with width times pixel size.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    // A real pointer, so the structure grows with the pointer size and must not be written to a
    // file or profile as it stands.
    LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;
typedef BITMAP* PBITMAP;

#pragma pack(push, 2)
// The 2-byte packing is needed because bfSize follows a WORD directly. With normal alignment two
// filler bytes would come before it, giving 16 bytes instead of 14, and each later field would be
// read from the wrong place in a bitmap file.
struct BITMAPFILEHEADER
{
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    // The sign gives the row order: positive means the bottom row comes first in memory, negative
    // means the top row does. Take the absolute value before using it as a size.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // DIB rows are padded to 4 bytes, so a row takes ((width * bits + 31) / 32) * 4 bytes: 5
    // pixels of 24 bits need 15 and occupy 16. For BI_RGB this field may be 0, so compute the size
    // instead of relying on it.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero stands for the full table at 8 bits or fewer: 256 entries for an 8-bit image, 2 for a
    // 1-bit one.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);
// Blue comes first, the reverse of COLORREF, where red is the low byte. Copying one onto the other
// as a whole number swaps red and blue.
struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    // The array is declared with one entry but is the start of a table of variable length.
    // Allocate the 40-byte header plus 4 bytes per colour: 1064 bytes for 256 colours, not
    // sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
// The BITMAP comes first, so a caller of GetObject that asks for just sizeof(BITMAP) bytes gets
// the same leading part for either kind of bitmap.
struct DIBSECTION
{
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

// ---- palettes -----------------------------------------------------------------
struct PALETTEENTRY
{
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE
{
    WORD palVersion;
    WORD palNumEntries;
    // Another table of variable length: 4 bytes for the two WORDs and 4 per entry, so 256 entries
    // need 1028 bytes, with palNumEntries set to match.
    PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE* LPLOGPALETTE;
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
// The top byte marks the value as a palette index instead of a colour: PALETTEINDEX(5) is
// 0x01000005. The WORD cast keeps a large or negative index from spilling into that byte.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
// Top byte 2 asks for the palette entry nearest to the given colour: PALETTERGB(255, 0, 0) is
// 0x020000FF.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

// ---- regions ------------------------------------------------------------------
#define ERROR 0
// An empty region is a successful result and differs from ERROR, so a test for non-zero means the
// call worked, not that there is something to draw.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The order of the sources matters for this mode: it keeps the part of the first region that lies
// outside the second. RGN_COPY takes the first source alone.
#define RGN_DIFF 4
#define RGN_COPY 5
// ALTERNATE fills areas enclosed an odd number of times, WINDING those with a non-zero winding
// count, so the centre of a five-pointed star drawn in one stroke is filled just by WINDING.
#define ALTERNATE 1
#define WINDING 2

// ---- DC modes ---------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
// Each code is one more than a 4-bit truth table in which the pen is 1100 and the destination
// 1010. R2_COPYPEN is 12 + 1, R2_XORPEN is 1100 ^ 1010 = 6 + 1, and R2_NOP is 10 + 1.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define MM_TEXT 1
// From here to MM_TWIPS the units are physical lengths and y grows upwards, whereas MM_TEXT uses
// pixels with y growing downwards.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// The window and viewport extents take effect in this mode and the next. MM_ISOTROPIC keeps both
// axes at the same scale; MM_ANISOTROPIC lets them differ.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, so mask with TA_CENTER and compare the result: testing for TA_RIGHT
// alone would also match centred text. TA_BASELINE contains TA_BOTTOM in the same way.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// ---- raster operations --------------------------------------------------------
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
// The table bytes 0x00 and 0xFF ignore pattern, source and destination, so these fills need no
// source DC. For WHITENESS the byte is 0xFF.
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// This and CAPTUREBLT are flags above the table byte, to be combined with an operation; strip them
// before comparing a code with SRCCOPY and the like.
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u

// ---- text ---------------------------------------------------------------------
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// DT_TOP and DT_LEFT are zero: they apply when no other alignment bit is set and cannot be tested
// for.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical alignment, here and with DT_BOTTOM, goes together with DT_SINGLELINE, since the height
// of wrapped text is not known beforehand.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures instead of drawing: the rectangle is resized to fit the text. With DT_WORDBREAK its
// width is the wrapping limit, so set that before the call.
#define DT_CALCRECT 0x00000400
// Without this flag an ampersand underlines the next character and is not shown itself, so text
// from users or files needs the flag.
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// ---- device capabilities ------------------------------------------------------
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
// Pixels per logical inch, the dpi factor in point-size conversions.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
// A possible answer to the TECHNOLOGY query, not a DrawText flag, although it shares the prefix
// and the value of DT_CENTER.
#define DT_RASDISPLAY 1
// The RC_ values are bits in the answer to RASTERCAPS, to be tested with &, not compared.
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// ---- edges, states, frames ----------------------------------------------------
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER 0x0003
#define BDR_INNER 0x000c
// An edge is one outer and one inner line: raised is 1 | 4 = 5, sunken 2 | 8 = 10, etched 2 | 4 =
// 6 and bump 1 | 8 = 9.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the caller's rectangle to the area inside the edge, which is why it takes
// a writable pointer.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// The picture type is a number in the low four bits and the DSS_ states are flags above them, so a
// disabled icon is 0x0023. Extract the type with a mask; DST_ICON is 3 and overlaps the bits of
// both text types.
#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000
typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC, LPARAM, WPARAM, int, int);

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
// Mask and image together, 1 | 2. Drawing with one of them alone gives just half of the icon's
// two-step transparency.
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// ---- gradients ----------------------------------------------------------------
typedef USHORT COLOR16;
// Colour channels are 16 bits wide, with an 8-bit value in the high byte: 0x80 becomes 0x8000.
// Passing 0x80 unshifted gives nearly black.
struct TRIVERTEX
{
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
// The members are indexes into the vertex array, not coordinates. With the two corners stored as
// vertices 0 and 1, the mesh entry is {0, 1}.
struct GRADIENT_RECT
{
    ULONG UpperLeft;
    ULONG LowerRight;
};
struct GRADIENT_TRIANGLE
{
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};
#define GRADIENT_FILL_RECT_H 0x00
#define GRADIENT_FILL_RECT_V 0x01
#define GRADIENT_FILL_TRIANGLE 0x02

// ---- system colours and metrics -----------------------------------------------
#define COLOR_SCROLLBAR 0
// Where a window class takes a colour in place of a brush, the index is passed plus one, because
// this index 0 would look like a null brush.
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
// The width of a vertical scroll bar. SM_CYVSCROLL, number 20, is the height of its arrow button,
// so the two do not form a size pair.
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
// The origin of the area spanning the monitors can be negative when one stands left of or above
// the primary, so do not take negative positions for errors.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// ---- icons ----------------------------------------------------------------------
struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

// ---- image lists ----------------------------------------------------------------
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// Each depth flag equals its number of bits, so ILC_COLOR24 is 0x18 = 24. Add ILC_MASK for a mask:
// 32 bits with one is 0x21.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_OVERLAYMASK 0x00000F00
// Moves an overlay number into the four bits of ILD_OVERLAYMASK: 1 becomes 0x100 and 15 becomes
// 0xF00. Zero means no overlay.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
struct IMAGEINFO
{
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    RECT rcImage;
};

// ---- functions ------------------------------------------------------------------
PLATFORM_API HGDIOBJ GetStockObject(int i);
PLATFORM_API BOOL DeleteObject(HGDIOBJ h);
PLATFORM_API DWORD GetObjectType(HGDIOBJ h);
PLATFORM_API int GetObject(HGDIOBJ h, int size, LPVOID out);
// Returns the object that was selected before. Keep it and select it back before deleting your own
// object, since an object still in use by a DC should not be deleted. For a region the result is a
// region type code instead.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ h);
PLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
PLATFORM_API BOOL UnrealizeObject(HGDIOBJ h);

PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_API HPEN CreatePenIndirect(const LOGPEN* lp);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
PLATFORM_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
PLATFORM_API HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
PLATFORM_API HFONT CreateFontIndirect(const LOGFONTA* lf);
PLATFORM_API HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                              DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                              DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// Rows of bits are padded to 2 bytes here, unlike the 4 of a DIB: a 1-bit row of 40 pixels takes 6
// bytes, where a DIB row takes 8.
PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
PLATFORM_API HBITMAP CreateBitmapIndirect(const BITMAP* bm);
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
PLATFORM_API HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);
// The address of the pixels comes back through bits. That memory belongs to the bitmap and goes
// with it, so do not free it or keep the pointer after DeleteObject.
PLATFORM_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                      DWORD offset);
PLATFORM_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                    const BITMAPINFO* bmi, UINT usage);
PLATFORM_API LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
PLATFORM_API LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
PLATFORM_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi,
                           UINT usage);
PLATFORM_API int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                           const BITMAPINFO* bmi, UINT usage);
PLATFORM_API int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                               const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
PLATFORM_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                                   UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
PLATFORM_API BOOL GdiFlush();

PLATFORM_API HPALETTE CreatePalette(const LOGPALETTE* lp);
PLATFORM_API HPALETTE CreateHalftonePalette(HDC dc);
PLATFORM_API UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out);
PLATFORM_API UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in);
PLATFORM_API UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
PLATFORM_API HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL forceBackground);
PLATFORM_API UINT RealizePalette(HDC dc);
PLATFORM_API COLORREF GetNearestColor(HDC dc, COLORREF color);

PLATFORM_API HRGN CreateRectRgn(int l, int t, int r, int b);
PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* r);
PLATFORM_API HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
PLATFORM_API HRGN CreateEllipticRgn(int l, int t, int r, int b);
PLATFORM_API HRGN CreateEllipticRgnIndirect(const RECT* r);
PLATFORM_API HRGN CreatePolygonRgn(const POINT* pts, int n, int fillMode);
// counts holds the number of points of each polygon, and pts lists them one polygon after another:
// counts {3, 4} needs 7 points.
PLATFORM_API HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polys, int fillMode);
// dst must already be a region, for example one from CreateRectRgn(0, 0, 0, 0), because its
// content is replaced and no handle is made.
PLATFORM_API int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
PLATFORM_API BOOL EqualRgn(HRGN a, HRGN b);
PLATFORM_API BOOL PtInRegion(HRGN rgn, int x, int y);
PLATFORM_API BOOL RectInRegion(HRGN rgn, const RECT* r);
PLATFORM_API int OffsetRgn(HRGN rgn, int dx, int dy);
PLATFORM_API int GetRgnBox(HRGN rgn, LPRECT r);
PLATFORM_API BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b);
PLATFORM_API BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
PLATFORM_API BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h);
PLATFORM_API BOOL PaintRgn(HDC dc, HRGN rgn);
PLATFORM_API BOOL InvertRgn(HDC dc, HRGN rgn);

// Device contexts. A memory DC starts with a 1 x 1 monochrome bitmap, so a
// bitmap made compatible with it is monochrome, as on the original.
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
PLATFORM_API HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
PLATFORM_API BOOL DeleteDC(HDC dc);
// Returns the level to give to RestoreDC. A negative number there counts back from the latest, so
// -1 undoes the last SaveDC.
PLATFORM_API int SaveDC(HDC dc);
PLATFORM_API BOOL RestoreDC(HDC dc, int saved);
PLATFORM_API int GetDeviceCaps(HDC dc, int index);
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetTextColor(HDC dc);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetBkColor(HDC dc);
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API int GetBkMode(HDC dc);
PLATFORM_API int SetROP2(HDC dc, int rop2);
PLATFORM_API int GetROP2(HDC dc);
PLATFORM_API int SetMapMode(HDC dc, int mode);
PLATFORM_API int GetMapMode(HDC dc);
PLATFORM_API int SetStretchBltMode(HDC dc, int mode);
PLATFORM_API int GetStretchBltMode(HDC dc);
PLATFORM_API int SetPolyFillMode(HDC dc, int mode);
PLATFORM_API int GetPolyFillMode(HDC dc);
PLATFORM_API UINT SetTextAlign(HDC dc, UINT align);
PLATFORM_API UINT GetTextAlign(HDC dc);
PLATFORM_API int SetTextCharacterExtra(HDC dc, int extra);
PLATFORM_API int GetTextCharacterExtra(HDC dc);
// In MM_TEXT a device coordinate is logical - window origin + viewport origin: with window origin
// 10 and viewport origin 100, logical 25 lands on 115. Moving the two origins the same way
// therefore has opposite effects.
PLATFORM_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
PLATFORM_API BOOL GetViewportOrgEx(HDC dc, LPPOINT out);
PLATFORM_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old);
PLATFORM_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
PLATFORM_API BOOL GetWindowOrgEx(HDC dc, LPPOINT out);
PLATFORM_API BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT old);
PLATFORM_API BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE old);
PLATFORM_API BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
PLATFORM_API BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);
PLATFORM_API BOOL GetBrushOrgEx(HDC dc, LPPOINT out);
PLATFORM_API BOOL DPtoLP(HDC dc, LPPOINT pts, int n);
PLATFORM_API BOOL LPtoDP(HDC dc, LPPOINT pts, int n);
PLATFORM_API COLORREF SetDCBrushColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF SetDCPenColor(HDC dc, COLORREF color);

// Clipping; the clip region of a DC is kept in device coordinates.
PLATFORM_API int SelectClipRgn(HDC dc, HRGN rgn);
PLATFORM_API int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
PLATFORM_API int ExcludeClipRect(HDC dc, int l, int t, int r, int b);
PLATFORM_API int IntersectClipRect(HDC dc, int l, int t, int r, int b);
PLATFORM_API int OffsetClipRgn(HDC dc, int dx, int dy);
PLATFORM_API int GetClipBox(HDC dc, LPRECT r);
PLATFORM_API int GetClipRgn(HDC dc, HRGN rgn);
PLATFORM_API BOOL PtVisible(HDC dc, int x, int y);
PLATFORM_API BOOL RectVisible(HDC dc, const RECT* r);

// Shapes and lines.
PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
// Draws from the current position up to but not including the end point, then moves the position
// there. Joined segments thus do not draw a shared point twice, which matters for R2_XORPEN.
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
PLATFORM_API BOOL GetCurrentPositionEx(HDC dc, LPPOINT out);
PLATFORM_API BOOL Polyline(HDC dc, const POINT* pts, int n);
PLATFORM_API BOOL PolylineTo(HDC dc, const POINT* pts, DWORD n);
PLATFORM_API BOOL Polygon(HDC dc, const POINT* pts, int n);
PLATFORM_API BOOL PolyPolygon(HDC dc, const POINT* pts, const INT* counts, int polys);
// The first curve takes four points and each further one three, so n is 3k + 1: 7 points make two
// curves. PolyBezierTo starts at the current position and takes 3k.
PLATFORM_API BOOL PolyBezier(HDC dc, const POINT* pts, DWORD n);
PLATFORM_API BOOL PolyBezierTo(HDC dc, const POINT* pts, DWORD n);
PLATFORM_API BOOL Rectangle(HDC dc, int l, int t, int r, int b);
PLATFORM_API BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h);
PLATFORM_API BOOL Ellipse(HDC dc, int l, int t, int r, int b);
PLATFORM_API BOOL Arc(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2);
PLATFORM_API BOOL Pie(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2);
PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
PLATFORM_API BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
PLATFORM_API int FillRect(HDC dc, const RECT* r, HBRUSH brush);
PLATFORM_API int FrameRect(HDC dc, const RECT* r, HBRUSH brush);
PLATFORM_API BOOL InvertRect(HDC dc, const RECT* r);
// Drawn by exclusive-or, so a second call with the same rectangle removes it. Calls must be
// paired, or the frame stays behind.
PLATFORM_API BOOL DrawFocusRect(HDC dc, const RECT* r);
PLATFORM_API BOOL DrawEdge(HDC dc, LPRECT r, UINT edge, UINT flags);
PLATFORM_API BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y,
                            int cx, int cy, UINT flags);

// Raster operations: any ternary code of pattern, source and destination.
// A monochrome source turns 0 bits into the destination's text colour and 1
// bits into its background colour; a colour source drawn into a monochrome
// bitmap gives 1 where the pixel equals the source DC's background colour.
PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
PLATFORM_API BOOL BitBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
PLATFORM_API BOOL StretchBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                             DWORD rop);
PLATFORM_API BOOL MaskBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, HBITMAP mask, int mx,
                          int my, DWORD rop);
PLATFORM_API BOOL TransparentBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                                 UINT transparent);
PLATFORM_API BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG nVertices, void* mesh, ULONG nMesh,
                               ULONG mode);

// Text (GBK).
PLATFORM_API BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int len);
PLATFORM_API BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, LPCSTR text, UINT len,
                             const INT* dx);
PLATFORM_API int DrawText(HDC dc, LPCSTR text, int len, LPRECT r, UINT format);
PLATFORM_API BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int len, LPSIZE size);
PLATFORM_API BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int len, LPSIZE size);
PLATFORM_API BOOL GetTextExtentExPoint(HDC dc, LPCSTR text, int len, int maxExtent, LPINT fit, LPINT dx,
                                       LPSIZE size);
PLATFORM_API BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm);
PLATFORM_API int GetTextFace(HDC dc, int size, LPSTR face);
// Both ends are included, so widths needs last - first + 1 entries: 26 for 'A' to 'Z'.
PLATFORM_API BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths);
PLATFORM_API BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths);

// Icons and cursors.
PLATFORM_API HICON CreateIconIndirect(PICONINFO info);
PLATFORM_API HICON CopyIcon(HICON icon);
PLATFORM_API BOOL DestroyIcon(HICON icon);
PLATFORM_API BOOL DestroyCursor(HCURSOR cursor);
PLATFORM_API BOOL GetIconInfo(HICON icon, PICONINFO info);
PLATFORM_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
PLATFORM_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                             UINT flags);

// System colours, brushes and metrics, with the classic Windows values.
PLATFORM_API DWORD GetSysColor(int index);
// The brush belongs to the system and is not for the caller to delete.
PLATFORM_API HBRUSH GetSysColorBrush(int index);
PLATFORM_API BOOL SetSysColors(int n, const INT* indexes, const COLORREF* colors);
PLATFORM_API int GetSystemMetrics(int index);
// (a * b) / c rounded half away from zero; -1 when c is 0 or the result
// does not fit in 32 bits.
PLATFORM_API int MulDiv(int a, int b, int c);

// Image lists.
PLATFORM_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST il);
// The bitmap may be a strip that is cut into images of the list's width: 64 pixels at 16 each add
// four. The result is the index of the first one, or -1 on failure.
PLATFORM_API int ImageList_Add(HIMAGELIST il, HBITMAP image, HBITMAP mask);
PLATFORM_API int ImageList_AddMasked(HIMAGELIST il, HBITMAP image, COLORREF mask);
PLATFORM_API int ImageList_AddIcon(HIMAGELIST il, HICON icon);
// An index of -1 appends the icon instead of replacing one.
PLATFORM_API int ImageList_ReplaceIcon(HIMAGELIST il, int i, HICON icon);
PLATFORM_API BOOL ImageList_Replace(HIMAGELIST il, int i, HBITMAP image, HBITMAP mask);
PLATFORM_API BOOL ImageList_Remove(HIMAGELIST il, int i);
PLATFORM_API BOOL ImageList_Draw(HIMAGELIST il, int i, HDC dc, int x, int y, UINT style);
PLATFORM_API BOOL ImageList_DrawEx(HIMAGELIST il, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                                   COLORREF fg, UINT style);
PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST il, int* cx, int* cy);
PLATFORM_API BOOL ImageList_SetIconSize(HIMAGELIST il, int cx, int cy);
PLATFORM_API int ImageList_GetImageCount(HIMAGELIST il);
PLATFORM_API BOOL ImageList_SetImageCount(HIMAGELIST il, UINT count);
PLATFORM_API COLORREF ImageList_SetBkColor(HIMAGELIST il, COLORREF bk);
PLATFORM_API COLORREF ImageList_GetBkColor(HIMAGELIST il);
PLATFORM_API HICON ImageList_GetIcon(HIMAGELIST il, int i, UINT flags);
PLATFORM_API BOOL ImageList_GetImageInfo(HIMAGELIST il, int i, IMAGEINFO* info);
PLATFORM_API HIMAGELIST ImageList_Duplicate(HIMAGELIST il);

// Index -1 stands for the whole list. A failed search result passed on to ImageList_Remove would
// therefore empty it.
#define ImageList_RemoveAll(il) ImageList_Remove(il, -1)
// The first argument is dropped and never evaluated. The icon is a new one, which the caller
// releases with DestroyIcon.
#define ImageList_ExtractIcon(hi, il, i) ImageList_GetIcon(il, i, 0)
