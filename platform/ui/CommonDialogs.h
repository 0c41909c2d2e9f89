// The colour, font and file dialogs: Qt's dialogs inside, the Win32
// structures and the framework classes outside. A test answers them through
// platform/ui/UiTest.h (IDOK with a pushed colour or path, or IDCANCEL).
#pragma once

#include "platform/ui/Dialog.h"

// Declares the Win32 colour, font and file dialog flags and structures, the free functions that
// take those structures, and three dialog classes built around them. Each class holds its
// structure as a public zero-initialised member, so a caller can adjust fields directly before
// DoModal. The getters are plain reads of the object's own members and never ask a window, so they
// work without a window and return whatever those members hold at that moment. The structures
// carry bare pointers to text and buffers, so the storage behind them has to outlive their use.
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ANYCOLOR 0x00000100
#define CC_SOLIDCOLOR 0x00000080
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_NOVECTORFONTS 0x00000800
#define CF_FORCEFONTEXIST 0x00010000
#define CF_LIMITSIZE 0x00002000
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

struct CHOOSECOLOR
{
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    // Carries no length of its own; Win32 expects sixteen entries behind it, which is the size of
    // CColorDialog::m_custom.
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
typedef CHOOSECOLOR* LPCHOOSECOLOR;

struct CHOOSEFONT
{
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONT lpLogFont;
    INT iPointSize; // tenths of a point
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    // Fills the two bytes after nFontType so that nSizeMin starts on a four-byte boundary.
    WORD ___MISSING_ALIGNMENT__;
    INT nSizeMin;
    INT nSizeMax;
};
typedef CHOOSEFONT* LPCHOOSEFONT;

struct OPENFILENAME
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of NUL-terminated texts, ending in two NULs
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    // Size of the lpstrFile buffer; a path that needs more makes the call fail rather than be cut
    // short.
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;

PLATFORM_API BOOL ChooseColor(LPCHOOSECOLOR cc);
PLATFORM_API BOOL ChooseFont(LPCHOOSEFONT cf);
// The chosen path (GBK) goes to lpstrFile; FALSE when cancelled or when it
// does not fit (then the first WORD of lpstrFile holds the size needed).
PLATFORM_API BOOL GetSaveFileName(LPOPENFILENAME ofn);
PLATFORM_API BOOL GetOpenFileName(LPOPENFILENAME ofn);

class PLATFORM_API CColorDialog : public CDialog
{
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF init = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    // Reads the same field SetCurrentColor writes, so a colour set beforehand is returned until
    // something else overwrites it.
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF c) { m_cc.rgbResult = c; }
    CHOOSECOLOR m_cc{};
    // Starts as sixteen zeros, which as COLORREF values are black. As a member it lasts as long as
    // the dialog object.
    COLORREF m_custom[16]{};
};

class PLATFORM_API CFontDialog : public CDialog
{
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(LPLOGFONT initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS, CDC* printer = nullptr,
                         CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    // Copies the whole LOGFONT out, so lf must point to a real structure.
    void GetCurrentFont(LPLOGFONT lf) const { *lf = m_lf; }
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    // A 12-point font reads as 120 here; divide by ten for points.
    int GetSize() const { return m_cf.iPointSize; }
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return (int)m_lf.lfWeight; }
    // The threshold takes in semi-bold as well: weights 600 and 700 are bold, 500 is not.
    BOOL IsBold() const { return m_lf.lfWeight >= 600; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
    CHOOSEFONT m_cf{};
    // The face, weight and style getters read this copy, not m_cf.lpLogFont; pointing that field
    // elsewhere does not change what they return.
    LOGFONT m_lf{};
};

class PLATFORM_API CFileDialog : public CDialog
{
    DECLARE_DYNAMIC(CFileDialog)
public:
    CFileDialog(BOOL open, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr, CWnd* parent = nullptr);
    INT_PTR DoModal() override;
    // The copy ends at the first NUL in m_file, and an untouched buffer gives an empty string.
    CString GetPathName() const { return CString(m_file); }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    OPENFILENAME m_ofn{};

private:
    BOOL m_open;
    // With MAX_PATH at 260 this is 520 bytes, enough for 259 two-byte GBK characters and the
    // terminator.
    char m_file[MAX_PATH * 2]{};
    // A std::string can hold the inner NULs, but its c_str() read as plain text shows just the
    // first piece.
    std::string m_filter; // '|'-separated form turned into NUL pairs
    std::string m_defExt;
};
