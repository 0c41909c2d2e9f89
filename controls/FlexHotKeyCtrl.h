// The hot-key entry field: the platform's hot-key control that takes keypad
// digits as main-keyboard digits, clears the same combination from a sibling
// field of its dialog group, and keeps its value in the private settings
// store. Stored form: (modifiers << 8) | virtual key, 0 = none.
#pragma once

#include "platform/ui/Afx.h"

// The hot-key control's framework class. The layer offers the window class
// ("msctls_hotkey32") and its messages; this carries their members.
class AFX_EXT_CLASS CFlexHotKeyCtrl : public CWnd
{
    DECLARE_DYNAMIC(CFlexHotKeyCtrl)
public:
    CFlexHotKeyCtrl();
    ~CFlexHotKeyCtrl() override;

    // Reads the stored form (no clamping) and sets it into the control.
    void ReadProfileHotKey(const char* section, const char* key, UINT def);
    // Writes the control's hot key in the stored form.
    void WriteProfileHotKey(const char* section, const char* key);

    void SetHotKey(WORD virtualKey, WORD modifiers)
    {
        SendMessage(HKM_SETHOTKEY, MAKEWORD(virtualKey, modifiers), 0);
    }
    DWORD GetHotKey() const { return (DWORD)SendMessage(HKM_GETHOTKEY, 0, 0); }
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const
    {
        DWORD v = GetHotKey();
        virtualKey = LOBYTE(LOWORD(v));
        modifiers = HIBYTE(LOWORD(v));
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    DECLARE_MESSAGE_MAP()
};
