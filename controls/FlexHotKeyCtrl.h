// The hot-key entry field: the platform's hot-key control that takes keypad
// digits as main-keyboard digits, clears the same combination from a sibling
// field of its dialog group, and keeps its value in the private settings
// store. Stored form: (modifiers << 8) | virtual key, 0 = none.
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CFlexHotKeyCtrl : public CHotKeyCtrl
{
    DECLARE_DYNAMIC(CFlexHotKeyCtrl)
public:
    CFlexHotKeyCtrl();
    ~CFlexHotKeyCtrl() override;

    // Reads the stored form (no clamping) and sets it into the control.
    void ReadProfileHotKey(const char* section, const char* key, UINT def);
    // Writes the control's hot key in the stored form.
    void WriteProfileHotKey(const char* section, const char* key);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    DECLARE_MESSAGE_MAP()
};
