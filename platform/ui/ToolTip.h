// Tool tips ("tooltips_class32") and CToolTipCtrl: tools by rectangle or by
// window, text given or asked for (LPSTR_TEXTCALLBACK, TTN_NEEDTEXT), a
// title (TTM_SETTITLE), the maximum width, balloons, and mouse messages
// relayed by the owner (TTM_RELAYEVENT). A tip shows after the initial
// delay on the layer's tick clock and counts as new whenever (hwnd, id)
// changes.
#pragma once

#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/Wnd.h"

// Constants, structures and a thin window class for driving a tooltip control by messages. A
// TOOLINFO carries one tool's description to the control, and an NMTTDISPINFO carries a request
// for text the other way, to the owner, which fills it in. The inline members of CToolTipCtrl each
// pack their arguments into one SendMessage and store nothing in the object, so the state lies
// with the window.
#define TOOLTIPS_CLASS "tooltips_class32"
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_DI_SETITEM 0x8000
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTI_NONE 0
#define TTI_INFO 1
#define TTI_WARNING 2
#define TTI_ERROR 3
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOL (WM_USER + 4)
#define TTM_DELTOOL (WM_USER + 5)
#define TTM_NEWTOOLRECT (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFO (WM_USER + 8)
#define TTM_SETTOOLINFO (WM_USER + 9)
#define TTM_GETTEXT (WM_USER + 11)
#define TTM_UPDATETIPTEXT (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_SETTITLE (WM_USER + 32)
#define TTM_POPUP (WM_USER + 34)
// Unsigned arithmetic wraps: 0U - 520 is 4294966776, and the codes count down from there, so
// TTN_SHOW is 4294966775. Compare them with an unsigned hdr.code.
#define TTN_FIRST (0U - 520)
#define TTN_GETDISPINFO (TTN_FIRST - 0)
#define TTN_NEEDTEXT TTN_GETDISPINFO
#define TTN_NEEDTEXTA TTN_GETDISPINFO
#define TTN_NEEDTEXTW (TTN_FIRST - 10)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
// A pointer with every bit set, used as a marker. Compare it by value and never read through it.
#define LPSTR_TEXTCALLBACK ((LPSTR)(LONG_PTR)-1)

// The pair (hwnd, uId) names a tool; with TTF_IDISHWND, uId holds a window handle instead of a
// number.
struct TOOLINFO
{
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
typedef TOOLINFO* LPTOOLINFO;
typedef TOOLINFO TTTOOLINFO;
typedef TOOLINFO TTTOOLINFOA;

// hdr has to stay first: WM_NOTIFY passes a pointer that the receiver reads as an NMHDR before it
// knows the full type.
struct NMTTDISPINFO
{
    NMHDR hdr;
    LPSTR lpszText;
    // Holds 79 characters and the terminator; longer text goes through lpszText.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
typedef NMTTDISPINFO* LPNMTTDISPINFO;
typedef NMTTDISPINFO TOOLTIPTEXT;
typedef NMTTDISPINFO TOOLTIPTEXTA;
// The text buffer here takes 160 bytes instead of 80, which moves the fields after it. Check
// hdr.code before choosing which of the two structures to cast to.
struct NMTTDISPINFOW
{
    NMHDR hdr;
    char16_t* lpszText;
    char16_t szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
typedef NMTTDISPINFOW TOOLTIPTEXTW;

class PLATFORM_API CToolTipCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL CreateEx(CWnd* parent, DWORD style = 0, DWORD exStyle = 0);
    BOOL AddTool(CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
    // A literal 0 as the second argument fits this overload and the string one equally well and
    // does not compile without a cast.
    BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0);
    void Activate(BOOL on) { SendMessage(TTM_ACTIVATE, on); }
    // SendMessage returns after the message is handled, so msg may point to a local of the caller.
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)msg); }
    int SetMaxTipWidth(int w) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, w); }
    BOOL SetTitle(UINT icon, LPCSTR title) { return (BOOL)SendMessage(TTM_SETTITLE, icon, (LPARAM)title); }
    void SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, ms); }
    void SetDelayTime(DWORD kind, int ms) { SendMessage(TTM_SETDELAYTIME, kind, ms); }
    int GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }
    void Pop() { SendMessage(TTM_POP); }
    void Popup() { SendMessage(TTM_POPUP); }
    void Update() { SendMessage(TTM_UPDATE); }
};
