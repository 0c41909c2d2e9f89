// CSecureKeyboardDlg: the password soft keyboard, a modal dialog of the
// library that posts every clicked character to a target window as if it was
// typed there; the digit keys change places at every opening.
// FlexSecureKeyboard runs it for any window.
#pragma once

#include "controls/FlexButton.h"
#include "controls/FlexDialog.h"

#define IDC_KEY_BACKSPACE 1006
#define IDC_KEY_CAPSLOCK 1007
#define IDC_KEY_FIRST 1008
#define IDC_KEY_LAST 1075

class AFX_EXT_CLASS CSecureKeyboardDlg : public CFlexDialog
{
public:
    explicit CSecureKeyboardDlg(CWnd* parent = nullptr);
    ~CSecureKeyboardDlg() override;

    void SetTarget(HWND target) { m_hTarget = target; }
    HWND GetTarget() const { return m_hTarget; }
    BOOL IsCapsLock() const { return m_bCapsLock; }

    // The digit order of row 2 for a tick count (the shuffle of the opening).
    static void ShuffleDigits(DWORD tickCount, UINT digits[10]);
    // The rows as shown (0-ended control id lists), valid after opening.
    const UINT* Row(int i) const { return m_rows[i]; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    afx_msg void OnBackspace();
    afx_msg void OnCapsLock();
    afx_msg void OnCharKey(UINT id);
    afx_msg void OnDestroy();
    void PostToTarget(UINT ch);

    CFlexButton m_keys[68];
    CFlexButton m_ok;
    CFlexButton m_backspace;
    CFlexButton m_caps;
    HWND m_hTarget = nullptr;
    HINSTANCE m_hSavedResource;
    BOOL m_bCapsLock = FALSE;
    UINT m_rows[5][20] = {};

    DECLARE_MESSAGE_MAP()
};

// Runs the keyboard modally with no parent for the target (the two integers
// are not used).
AFX_EXT_API void FlexSecureKeyboard(HWND target, int, int);
