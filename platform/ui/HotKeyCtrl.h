// The framework's hot-key control: a CWnd over the layer's "msctls_hotkey32"
// window whose members send the control's HKM_ messages. A hot key is a
// virtual key with HOTKEYF_ modifiers; 0 means none.
#pragma once

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/Wnd.h"

class PLATFORM_API CHotKeyCtrl : public CWnd
{
    DECLARE_DYNAMIC(CHotKeyCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetHotKey(WORD virtualKey, WORD modifiers);
    // MAKEWORD(virtual key, modifiers).
    DWORD GetHotKey() const;
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const;
};
