// Messages, styles, structures and notifications of the rebar control
// ("ReBarWindow32"): a strip of bands, each holding one child window (a tool
// bar, a combo box, a dialog bar) behind an optional gripper, text and
// image, laid out in rows.
#pragma once

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/WinUserDefs.h"
#include "platform/ui/gdi/Gdi.h"

#define REBARCLASSNAME "ReBarWindow32"

// ---- control styles ----
#define RBS_TOOLTIPS 0x00000100L
#define RBS_VARHEIGHT 0x00000200L   // rows as high as their tallest band, else all as the tallest
#define RBS_BANDBORDERS 0x00000400L // etched lines between bands and rows
#define RBS_FIXEDORDER 0x00000800L
#define RBS_REGISTERDROP 0x00001000L
#define RBS_AUTOSIZE 0x00002000L
#define RBS_VERTICALGRIPPER 0x00004000L
#define RBS_DBLCLKTOGGLE 0x00008000L

// ---- band styles ----
#define RBBS_BREAK 0x00000001          // the band starts a new row
#define RBBS_FIXEDSIZE 0x00000002      // no gripper, the band cannot be sized
#define RBBS_CHILDEDGE 0x00000004      // an edge above and below the child
#define RBBS_HIDDEN 0x00000008         // not shown, takes no room
#define RBBS_NOVERT 0x00000010
#define RBBS_FIXEDBMP 0x00000020       // the background does not move with the band
#define RBBS_VARIABLEHEIGHT 0x00000040
#define RBBS_GRIPPERALWAYS 0x00000080  // a gripper even when the band is alone
#define RBBS_NOGRIPPER 0x00000100
#define RBBS_USECHEVRON 0x00000200
#define RBBS_HIDETITLE 0x00000400
#define RBBS_TOPALIGN 0x00000800

// ---- REBARBANDINFO fields in use (fMask) ----
#define RBBIM_STYLE 0x00000001
#define RBBIM_COLORS 0x00000002
#define RBBIM_TEXT 0x00000004
#define RBBIM_IMAGE 0x00000008
#define RBBIM_CHILD 0x00000010
#define RBBIM_CHILDSIZE 0x00000020
#define RBBIM_SIZE 0x00000040
#define RBBIM_BACKGROUND 0x00000080
#define RBBIM_ID 0x00000100
#define RBBIM_IDEALSIZE 0x00000200
#define RBBIM_LPARAM 0x00000400
#define RBBIM_HEADERSIZE 0x00000800

#define RBIM_IMAGELIST 0x00000001

// ---- messages ----
#define RB_INSERTBANDA (WM_USER + 1)
#define RB_DELETEBAND (WM_USER + 2)
#define RB_GETBARINFO (WM_USER + 3)
#define RB_SETBARINFO (WM_USER + 4)
#define RB_SETBANDINFOA (WM_USER + 6)
#define RB_SETPARENT (WM_USER + 7)
#define RB_HITTEST (WM_USER + 8)
#define RB_GETRECT (WM_USER + 9)
#define RB_GETBANDCOUNT (WM_USER + 12)
#define RB_GETROWCOUNT (WM_USER + 13)
#define RB_GETROWHEIGHT (WM_USER + 14)
#define RB_IDTOINDEX (WM_USER + 16)
#define RB_GETTOOLTIPS (WM_USER + 17)
#define RB_SETTOOLTIPS (WM_USER + 18)
#define RB_SETBKCOLOR (WM_USER + 19)
#define RB_GETBKCOLOR (WM_USER + 20)
#define RB_SETTEXTCOLOR (WM_USER + 21)
#define RB_GETTEXTCOLOR (WM_USER + 22)
#define RB_SIZETORECT (WM_USER + 23)
#define RB_GETBARHEIGHT (WM_USER + 27)
#define RB_GETBANDINFOA (WM_USER + 29)
#define RB_MINIMIZEBAND (WM_USER + 30)
#define RB_MAXIMIZEBAND (WM_USER + 31)
#define RB_GETBANDBORDERS (WM_USER + 34)
#define RB_SHOWBAND (WM_USER + 35)
#define RB_MOVEBAND (WM_USER + 39)
#define RB_INSERTBAND RB_INSERTBANDA
#define RB_SETBANDINFO RB_SETBANDINFOA
#define RB_GETBANDINFO RB_GETBANDINFOA

// ---- notifications (WM_NOTIFY to the parent) ----
#define RBN_FIRST (0U - 831U)
#define RBN_HEIGHTCHANGE (RBN_FIRST - 0) // the bar's height changed
#define RBN_LAYOUTCHANGED (RBN_FIRST - 2)
#define RBN_DELETINGBAND (RBN_FIRST - 6)
#define RBN_DELETEDBAND (RBN_FIRST - 7)
#define RBN_CHILDSIZE (RBN_FIRST - 8)

// ---- hit test ----
#define RBHT_NOWHERE 0x0001
#define RBHT_CAPTION 0x0002
#define RBHT_CLIENT 0x0003
#define RBHT_GRABBER 0x0004

struct REBARINFO
{
    UINT cbSize;
    UINT fMask;
    HIMAGELIST himl;
};
typedef REBARINFO* LPREBARINFO;

struct REBARBANDINFOA
{
    UINT cbSize;
    UINT fMask;
    UINT fStyle;
    COLORREF clrFore;
    COLORREF clrBack;
    LPSTR lpText;
    UINT cch; // the size of lpText's buffer when the text is read
    int iImage;
    HWND hwndChild;
    UINT cxMinChild;
    UINT cyMinChild;
    UINT cx; // the band's length, gripper and header included
    HBITMAP hbmBack;
    UINT wID;
    UINT cyChild;
    UINT cyMaxChild;
    UINT cyIntegral;
    UINT cxIdeal;
    LPARAM lParam;
    UINT cxHeader; // gripper, image and text in front of the child
};
typedef REBARBANDINFOA REBARBANDINFO;
typedef REBARBANDINFO* LPREBARBANDINFO;
typedef const REBARBANDINFO* LPCREBARBANDINFO;

struct RBHITTESTINFO
{
    POINT pt;
    UINT flags;
    int iBand;
};
typedef RBHITTESTINFO* LPRBHITTESTINFO;

struct NMREBAR
{
    NMHDR hdr;
    DWORD dwMask;
    UINT uBand;
    UINT fStyle;
    UINT wID;
    LPARAM lParam;
};

struct NMREBARCHILDSIZE
{
    NMHDR hdr;
    UINT uBand;
    UINT wID;
    RECT rcChild;
    RECT rcBand;
};
