// Printing: the printer's settings (DEVMODE, DEVNAMES), the page-setup and
// print dialogs, printer DCs and the print job (StartDoc ... EndDoc, AbortDoc,
// the abort procedure). The printer is the system's default printer through
// Qt (CUPS), or a PDF file when the setting BRINDLE_PRINT_PDF names one; the
// pseudo printer of that file is called "PDF". A printer DC draws with every
// GDI call at the printer's resolution; text goes to the page as text.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/gdi/Gdi.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// dmFields
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_YRESOLUTION 0x00002000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_TABLOID 3
#define DMPAPER_LEGAL 5
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

// The printer's settings. Paper width and length are in tenths of a
// millimetre; when both are given (DM_PAPERWIDTH | DM_PAPERLENGTH) they take
// the place of the paper size code.
struct DEVMODEA
{
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality; // dots per inch when positive
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
typedef DEVMODEA DEVMODE;
typedef DEVMODE* LPDEVMODE;
typedef DEVMODE* PDEVMODE;

// Offsets (in characters from the start) of the driver, device and output
// names that follow the header in the same block.
struct DEVNAMES
{
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
typedef DEVNAMES* LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

// ---- page-setup dialog ----
#define PSD_DEFAULTMINMARGINS 0x00000000
#define PSD_MINMARGINS 0x00000001
#define PSD_MARGINS 0x00000002
#define PSD_INTHOUSANDTHSOFINCHES 0x00000004
#define PSD_INHUNDREDTHSOFMILLIMETERS 0x00000008
#define PSD_DISABLEMARGINS 0x00000010
#define PSD_DISABLEPRINTER 0x00000020
#define PSD_NOWARNING 0x00000080
#define PSD_DISABLEORIENTATION 0x00000100
#define PSD_RETURNDEFAULT 0x00000400
#define PSD_DISABLEPAPER 0x00000200
#define PSD_INWININIINTLMEASURE 0x00000000

struct PAGESETUPDLGA
{
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    DWORD Flags;
    POINT ptPaperSize;
    RECT rtMinMargin;
    RECT rtMargin;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPageSetupHook;
    void* lpfnPagePaintHook;
    LPCSTR lpPageSetupTemplateName;
    HGLOBAL hPageSetupTemplate;
};
typedef PAGESETUPDLGA PAGESETUPDLG;
typedef PAGESETUPDLG* LPPAGESETUPDLG;

// ---- print dialog ----
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000

struct PRINTDLGA
{
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPrintHook;
    void* lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
typedef PRINTDLGA PRINTDLG;
typedef PRINTDLG* LPPRINTDLG;

// CommDlgExtendedError codes.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_MEMALLOCFAILURE 0x0009
#define PDERR_RETDEFFAILURE 0x1003
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_PRINTERNOTFOUND 0x100B

// With PSD_RETURNDEFAULT (hDevMode and hDevNames must be null): fills the
// default printer's DEVMODE and DEVNAMES (moveable global blocks the caller
// frees) and the paper size and printable-area margins, without showing
// anything; FALSE with PDERR_NODEFAULTPRN when there is no printer.
// Otherwise shows the page-setup dialog for the printer.
PLATFORM_API BOOL PageSetupDlg(LPPAGESETUPDLG psd);
// PD_RETURNDEFAULT: the default printer's settings without showing anything;
// otherwise the print dialog (answered through the layer's test interface
// as "PrintDialog" in tests). PD_RETURNDC / PD_RETURNIC make hDC.
PLATFORM_API BOOL PrintDlg(LPPRINTDLG pd);
// The error of the calling thread's last page-setup or print dialog.
PLATFORM_API DWORD CommDlgExtendedError();

// A DC for the printer named by DEVNAMES and DEVMODE (handles as the dialogs
// give them); null when there is none.
PLATFORM_API HDC AfxCreateDC(HGLOBAL devNames, HGLOBAL devMode);

// ---- the print job ----
typedef BOOL (*ABORTPROC)(HDC, int);
struct DOCINFOA
{
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput; // a PDF file to print into, or null
    LPCSTR lpszDatatype;
    DWORD fwType;
};
typedef DOCINFOA DOCINFO;
typedef DOCINFO* LPDOCINFO;

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
#define DT_RASPRINTER 2

// The abort procedure runs once after every page is written (EndPage) with
// code 0; FALSE abandons the job, and EndPage answers SP_APPABORT.
PLATFORM_API int SetAbortProc(HDC dc, ABORTPROC proc);
// A job number > 0, or SP_ERROR (no printer DC, a job already running, the
// output cannot be opened).
PLATFORM_API int StartDoc(HDC dc, const DOCINFO* info);
PLATFORM_API int StartPage(HDC dc);
PLATFORM_API int EndPage(HDC dc);
PLATFORM_API int EndDoc(HDC dc);
// Abandons the job: nothing of it is printed (a PDF file is not made).
PLATFORM_API int AbortDoc(HDC dc);
// The name of the default printer (GBK), empty when there is none.
PLATFORM_API CString GdiDefaultPrinterName();

#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif
#ifndef ERROR_OPEN_FAILED
#define ERROR_OPEN_FAILED 110L
#endif
#ifndef ERROR_CANNOT_MAKE
#define ERROR_CANNOT_MAKE 82L
#endif
