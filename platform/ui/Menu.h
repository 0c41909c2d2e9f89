// Menus: pop-up and bar menus behind HMENU handles, TrackPopupMenu (a Qt
// menu shown, or a test answer) with WM_INITMENUPOPUP before it, the menu
// bar of a top-level window (SetMenu; drawn and tracked in the non-client
// area), and CMenu.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/WinUserDefs.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_DEFAULT 0x00001000L
#define MF_HILITE 0x00000080L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

PLATFORM_API HMENU CreateMenu();
PLATFORM_API HMENU CreatePopupMenu();
PLATFORM_API BOOL DestroyMenu(HMENU m);
PLATFORM_API BOOL IsMenu(HMENU m);
PLATFORM_API BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
PLATFORM_API BOOL InsertMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
PLATFORM_API BOOL ModifyMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
PLATFORM_API BOOL DeleteMenu(HMENU m, UINT position, UINT flags);
PLATFORM_API BOOL RemoveMenu(HMENU m, UINT position, UINT flags);
PLATFORM_API int GetMenuItemCount(HMENU m);
PLATFORM_API UINT GetMenuItemID(HMENU m, int pos);
PLATFORM_API HMENU GetSubMenu(HMENU m, int pos);
PLATFORM_API UINT GetMenuState(HMENU m, UINT id, UINT flags);
PLATFORM_API int GetMenuString(HMENU m, UINT id, LPSTR buf, int max, UINT flags);
PLATFORM_API DWORD CheckMenuItem(HMENU m, UINT id, UINT check);
PLATFORM_API BOOL EnableMenuItem(HMENU m, UINT id, UINT enable);
PLATFORM_API BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT byPos);
// Shows the menu at a screen point for `owner`. With TPM_RETURNCMD the
// chosen command is returned (0 when dismissed); otherwise it is posted to
// the owner as WM_COMMAND and the result is TRUE when one was chosen.
PLATFORM_API BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int reserved, HWND owner, const RECT* r);
PLATFORM_API HMENU GetMenu(HWND h);
PLATFORM_API BOOL SetMenu(HWND h, HMENU m);
// Repaints the window's menu bar after its items changed.
PLATFORM_API BOOL DrawMenuBar(HWND h);
PLATFORM_API HMENU GetSystemMenu(HWND h, BOOL revert);
PLATFORM_API HMENU LoadMenu(HINSTANCE module, LPCSTR name);

class PLATFORM_API CMenu
{
public:
    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return SafeOf(this); }
    static HMENU SafeOf(const CMenu* m);
    // A wrapper for a handle this code did not make; it lives as long as the
    // menu.
    static CMenu* FromHandle(HMENU m);
    BOOL Attach(HMENU m);
    HMENU Detach();
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(LPCSTR name);
    BOOL LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id)); }
    BOOL DestroyMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr)
    {
        return ::InsertMenu(m_hMenu, pos, flags, id, text);
    }
    BOOL ModifyMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr)
    {
        return ::ModifyMenu(m_hMenu, pos, flags, id, text);
    }
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }
    BOOL RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    int GetMenuString(UINT id, LPSTR buf, int max, UINT flags) const { return ::GetMenuString(m_hMenu, id, buf, max, flags); }
    int GetMenuString(UINT id, CString& out, UINT flags) const;
    CMenu* GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
    UINT CheckMenuItem(UINT id, UINT check) { return (UINT)::CheckMenuItem(m_hMenu, id, check); }
    UINT EnableMenuItem(UINT id, UINT enable) { return (UINT)::EnableMenuItem(m_hMenu, id, enable); }
    BOOL SetDefaultItem(UINT item, BOOL byPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, item, byPos); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, class CWnd* owner, LPCRECT r = nullptr);
};
