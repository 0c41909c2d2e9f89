/*
 * Turns keypad digit presses into main-keyboard digit presses before the platform control handles
 * them, then reads back the combination that resulted and clears the first other hot-key control
 * of the dialog group that holds the same one.
 */
#include "controls/FlexHotKeyCtrl.h"

#include "records/Configure.h"

IMPLEMENT_DYNAMIC(CFlexHotKeyCtrl, CHotKeyCtrl)

BEGIN_MESSAGE_MAP(CFlexHotKeyCtrl, CHotKeyCtrl)
END_MESSAGE_MAP()

CFlexHotKeyCtrl::CFlexHotKeyCtrl() = default;
CFlexHotKeyCtrl::~CFlexHotKeyCtrl() = default;

void CFlexHotKeyCtrl::ReadProfileHotKey(const char* section, const char* key, UINT def)
{
    int value = ReadPrivateConfigInt(section, key, (int)def, 0, 0);
    SendMessage(HKM_SETHOTKEY, (WPARAM)LOWORD((DWORD)value), 0);
}

void CFlexHotKeyCtrl::WriteProfileHotKey(const char* section, const char* key)
{
    WritePrivateConfigure(section, key, (int)LOWORD(GetHotKey()));
}

LRESULT CFlexHotKeyCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    bool keyDown = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    // MapVirtualKey mode 2 gives the character of a key: VK_NUMPAD5 (0x65) becomes '5' (0x35),
    // which is also the main digit's virtual key.
    if (keyDown && wp >= VK_NUMPAD0 && wp <= VK_NUMPAD9)
    {
        // Keypad digits become the main digits ('0'..'9' are their keys),
        // with the main key's scan code; the other bits of lParam stay.
        UINT vk = MapVirtualKey((UINT)wp, 2);
        UINT scan = MapVirtualKey(vk, 0);
        wp = vk;
        lp = (LPARAM)(((DWORD)lp & ~0x00FF0000u) | ((scan & 0xFF) << 16));
    }
    LRESULT result = CHotKeyCtrl::WindowProc(msg, wp, lp);
    if (keyDown && m_hWnd)
    {
        DWORD mine = GetHotKey();
        HWND parent = ::GetParent(m_hWnd);
        if (mine && parent)
        {
            // The group walk wraps round, so meeting this window again ends it.
            for (HWND h = ::GetNextDlgGroupItem(parent, m_hWnd, TRUE); h && h != m_hWnd;
                 h = ::GetNextDlgGroupItem(parent, h, TRUE))
            {
                // Only windows with a permanent CWnd object are considered; a hot-key field
                // without one keeps its combination.
                CWnd* wnd = CWnd::FromHandlePermanent(h);
                if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CHotKeyCtrl)))
                    continue;
                if ((DWORD)::SendMessage(h, HKM_GETHOTKEY, 0, 0) == mine)
                {
                    ::SendMessage(h, HKM_SETHOTKEY, 0, 0);
                    break;
                }
            }
        }
    }
    return result;
}
