// The picture captcha: a window showing a short random text as a distorted
// picture, which later tells whether what the user typed matches it.
//
// It is a client-side hurdle against scripted login attempts, nothing more:
// the text is made and checked inside the client, so the server must not
// rely on it. It fails closed: with no text shown, no input matches.
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CSecurityCode : public CWnd
{
public:
    // Character sets for GetRandString / SetSecurityText.
    enum
    {
        kDigits = 1,
        kUpper = 2,
        kLower = 4
    };

    CSecurityCode();
    ~CSecurityCode() override;

    // A new random text of `length` characters (outside 1..31: 5) from the
    // sets (none of the three bits: both cases of letters), drawn over the
    // background bitmap (null: dark blue).
    void SetSecurityText(int length, UINT charSets, HBITMAP background);
    // The given text; null draws 5 random letters.
    void SetSecurityText(const char* text, HBITMAP background);
    // 1 when `input` equals the shown text (case sensitive: exactly; else
    // ignoring the case of ASCII letters only), else 0. With no text shown
    // (never set, or set empty) every input gives 0.
    int CheckSecurityText(const char* input, int caseSensitive);
    // Fills `buffer` (length + 1 bytes) with `length` random characters
    // (below 1: 5) and a terminating zero; returns it.
    char* GetRandString(char* buffer, int length, UINT charSets);

    const CString& GetSecurityText() const { return m_text; }
    HDC GetDisplayDC() const { return m_hDisplayDC; }

protected:
    void BuildPicture(const char* text, HBITMAP background);
    void ReleasePicture();
    // The control's own generator (values 0..32767), so that its draws
    // neither take from nor disturb the process-wide rand() state.
    int NextRandom();
    COLORREF Jitter(COLORREF base);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    HDC m_hDisplayDC = nullptr;
    HBITMAP m_hDisplayBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    CString m_text;
    DWORD m_random = 0;
};
