/*
 * Packs a virtual key (low byte) and its modifiers (high byte) into one word for the hot-key
 * control, and splits the control's answer back in the same way.
 */
#include "platform/ui/HotKeyCtrl.h"

IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)

BOOL CHotKeyCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(HOTKEY_CLASS, nullptr, style, rect, parent, id);
}

void CHotKeyCtrl::SetHotKey(WORD virtualKey, WORD modifiers)
{
    SendMessage(HKM_SETHOTKEY, MAKEWORD(virtualKey, modifiers), 0);
}

DWORD CHotKeyCtrl::GetHotKey() const
{
    return (DWORD)SendMessage(HKM_GETHOTKEY, 0, 0);
}

void CHotKeyCtrl::GetHotKey(WORD& virtualKey, WORD& modifiers) const
{
    DWORD v = GetHotKey();
    virtualKey = LOBYTE(LOWORD(v));
    modifiers = HIBYTE(LOWORD(v));
}

