// CFlexEdit: the single-line entry field of the forms. Numeric mode (decimals
// >= 0) takes a signed decimal number, steps it by an increment with keys or
// its spin button and checks multiple and range when the field is left
// (warning balloon, undo, focus kept); free-text mode (decimals -1) can limit
// the characters and hide the text from other windows (password fields, with
// a soft-keyboard button). Placeholder, keyword display and coloured tail.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

// Edit style bits (SetEditStyle).
#define FES_NONEGATIVE 0x0001
#define FES_ZEROEMPTY 0x0002
#define FES_DOTTENTHOUSAND 0x0004
#define FES_ALNUM 0x0008
#define FES_DIGITS 0x0010
#define FES_NOMULTIPLE 0x0020
#define FES_SPIN 0x0040
#define FES_HIDETEXT 0x0080
#define FES_KEYBOARD 0x0100
#define FES_KEEPINVALID 0x0200
#define FES_INCREASEEMPTY 0x0400
#define FES_NORANGE 0x0800
// High bits of the style word.
#define FES_KEYWORDSHOWN 0x10000
#define FES_SELFREAD 0x20000

class CFlexSpinButton;
class CFlexButton;

class AFX_EXT_CLASS CFlexEdit : public CEdit
{
    DECLARE_DYNAMIC(CFlexEdit)
public:
    CFlexEdit();
    ~CFlexEdit() override;

    DWORD SetEditStyle(DWORD style);
    DWORD GetEditStyle() const { return m_dwStyle; }
    void SetDecimals(int decimals) { m_nDecimals = decimals; }
    int GetDecimals() const { return m_nDecimals; }
    void SetIncrement(double increment, double minimum, double maximum);
    void SetRange(double minimum, double maximum);
    double GetIncrement() const { return m_dIncrement; }
    void SetIntegerProperty(LONG increment, LONG minimum, LONG maximum, DWORD style);
    void SetFloatProperty(int decimals, double increment, double minimum, double maximum,
                          DWORD style);
    void SetSpinKey(UINT increaseKey, UINT decreaseKey);
    // A full list (8 keys) takes no more.
    void AddSpinKey(UINT increaseKey, UINT decreaseKey);
    void SetDimText(const char* text);
    void SetExtrude(int count, COLORREF color);
    void SetKeywordDisplay(const char* keyword, const char* display, COLORREF color);
    void SetKeywordText(BOOL modified);
    void SetSelect(int fromEnd, int endFromEnd);
    void UpdateEditSel();
    CString GetText();
    LONG GetLong();
    double GetDouble();
    BOOL IsEmpty();
    void Empty();
    void SetValue(LONG value, BOOL modified);
    void SetValue(double value, BOOL modified);
    // Rewrites the number in `text` (at least 128 bytes) with exactly
    // `decimals` decimals; a text whose form would not fit is left alone.
    void FormatNumeric(char* text);
    void Format();
    void Increase(int count);
    HWND GetKillFocusWnd() const { return m_hKillFocusWnd; }

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    // The increase and decrease key lists, 0-ended (for inspection).
    const UINT* GetIncreaseKeys() const { return m_ext->increaseKeys; }
    const UINT* GetDecreaseKeys() const { return m_ext->decreaseKeys; }
    CFlexSpinButton* GetSpinButton() const { return m_ext->spin; }
    CFlexButton* GetKeyboardButton() const { return m_ext->keyboard; }

    static const int kMaxKeys = 8;

protected:
    struct Extension
    {
        std::string dimText;
        int extrudeCount = 0;
        COLORREF extrudeColor = 0x7F7F7F;
        std::string keyword;
        std::string keywordDisplay;
        int selectFromEnd = 0;
        int selectEndFromEnd = -1;
        UINT increaseKeys[kMaxKeys + 1] = {VK_UP, 0};
        UINT decreaseKeys[kMaxKeys + 1] = {VK_DOWN, 0};
        COLORREF keywordColor = 0x200000;
        CFlexSpinButton* spin = nullptr;
        CFlexButton* keyboard = nullptr;
        // The text when the field took the focus: what a failed check restores.
        std::string entryText;
        bool hasEntryText = false;
    };

    void CheckKeyword();
    BOOL CheckNumericValidity();
    void SetWindowTextEx(const char* text);
    bool FormatNumeric(char* out, size_t size, double value);
    void UpdateMargins();
    void DrawDimText(HDC dc);
    void DrawExtrudeText(HDC dc);
    // The text read by the control itself (passes the hidden-text filter).
    std::string ReadOwnText();
    // Whether the text with its selection replaced by typed is still the
    // beginning of a number this field keeps.
    bool AcceptsNumberInput(const std::string& typed);
    std::string ClipboardText();
    void FailCheck(const char* text);

    afx_msg void OnPaint();
    afx_msg BOOL OnKillfocus();
    afx_msg BOOL OnSetfocus();
    afx_msg void OnChar(UINT ch, UINT rep, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT rep, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnButtonKeyboard();

    DWORD m_dwStyle = 0;
    HWND m_hKillFocusWnd = nullptr;
    int m_nDecimals = -1;
    double m_dIncrement = 0;
    double m_dMaximum = 0;
    double m_dMinimum = 0;
    Extension* m_ext;

    DECLARE_MESSAGE_MAP()
};

// A CFlexEdit that starts in numeric mode with 0 decimals.
class AFX_EXT_CLASS CNumericEdit : public CFlexEdit
{
public:
    CNumericEdit() { m_nDecimals = 0; }
    ~CNumericEdit() override = default;
};
