// CCmdTarget and the message maps: a class's table of handlers, chained to
// its base class's table (also across shared libraries: the chain is a
// function that returns the base's table), and the routing of commands,
// notifications and their reflection. CCmdUI updates the state of the user
// interface items of a command.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/AfxObject.h"
#include "platform/ui/WinUserDefs.h"

#define afx_msg

// Forward declarations are enough for the classes here, because this header handles them through
// pointers only. The macros further down also name CDC, CPoint, CWnd::FromHandle and CScrollBar;
// those are looked up where a map is written, so the source file holding the map has to include
// their definitions.
class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;

// Handler call: TRUE when the handler took the message (the EX forms may
// decline); *result receives the message's result.
struct AFX_MSGMAP_ENTRY;
typedef BOOL (*AFX_THUNK)(CCmdTarget* self, const AFX_MSGMAP_ENTRY* e, WPARAM wp, LPARAM lp, void* extra,
                          LRESULT* result);

// One row of a map: the first four fields are the key a message is matched against, thunk is what
// runs. The thunk casts its self argument down to the map's class without a check, so run an entry
// only on an object whose own map chain contains it.
struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // window message, WM_COMMAND / WM_NOTIFY, or a reflected form
    // The WM_NOTIFY forms keep just 16 bits of the code: NM_CLICK, which is -2, is stored as
    // 0xFFFE, equal to the low word of MAKELONG(code, WM_NOTIFY). CN_UPDATE_COMMAND_UI stays at
    // its full width, 0xFFFFFFFF, so it can't equal a 16-bit code.
    UINT nCode;    // control notification code (or 0)
    // Window message and reflected entries hold 0 in both id fields, since they concern the object
    // itself and not one of its children.
    UINT nID;      // first control id
    UINT nLastID;  // last control id of a range (nID for one)
    AFX_THUNK thunk; // nullptr ends the table
};

struct AFX_MSGMAP
{
    // Filled with the base class's static GetThisMessageMap. The base table is fetched by a call
    // when it is wanted, so it need not exist yet when the derived table is built.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Has no count: a walk over the entries must stop at the null thunk that END_MESSAGE_MAP
    // appends.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// What OnCmdMsg gets for a WM_NOTIFY (nCode MAKELONG(code, WM_NOTIFY)).
struct AFX_NOTIFY
{
    // Notification handlers are given this pointer, not the thunk's own result argument. The
    // ON_NOTIFY entries store nothing through it themselves, so a handler that leaves it alone
    // leaves the earlier value in place.
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// What a reflected WM_CTLCOLOR handler gets.
struct AFX_CTLCOLOR
{
    // Raw handles; the map entries wrap hWnd and hDC with FromHandle before they reach the
    // handler. An entry reads this struct through lParam, so it must stay alive until the thunk
    // returns.
    HWND hWnd;
    HDC hDC;
    UINT nCtlType;
};

struct AFX_CMDHANDLERINFO
{
    // The object and the entry belong together: they are the first two arguments of the entry's
    // thunk, and pEntry must come from pTarget's map chain.
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

// Win32 also gives BN_CLICKED the value 0, so ON_COMMAND and ON_BN_CLICKED with the same id build
// entries with the same key. Within one map they compete for the same message.
#define CN_COMMAND 0
// Travels as the int -1 in OnCmdMsg's nCode and is stored as 0xFFFFFFFF in an entry. Both sides
// need the same unsigned type for the comparison to hold.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// The values follow the order of the Win32 messages WM_CTLCOLORMSGBOX (0x0132) to
// WM_CTLCOLORSTATIC (0x0138), so a kind is the message minus the first one: WM_CTLCOLORDLG is
// 0x0136, and 0x0136 - 0x0132 = 4, CTLCOLOR_DLG.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

struct AFX_EVENTSINKMAP;
// A derived class joins the routing by placing DECLARE_MESSAGE_MAP in its body and a BEGIN/END
// block in a source file. Its GetMessageMap override lets a lookup made through a base pointer
// begin at the object's real class; from there pfnGetBaseMap leads upwards.
class PLATFORM_API CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    // Looks the command up in this object's message map chain: nCode is the
    // notification code (CN_COMMAND for menus and accelerators,
    // CN_UPDATE_COMMAND_UI with pExtra the CCmdUI), MAKELONG(code, WM_NOTIFY)
    // with pExtra an AFX_NOTIFY, or a reflected form. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // Static, so it answers the map of exactly the class it is named on. The chain depends on
    // this: linking through the virtual GetMessageMap would lead back to the most derived class
    // and the walk would not climb.
    static const AFX_MSGMAP* GetThisMessageMap();
    // Virtual counterpart, for finding where the chain of a given object starts. BEGIN_MESSAGE_MAP
    // defines it to return that class's GetThisMessageMap.
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The event sink map of the object's class (platform/ui/ControlSite.h);
    // a class without one of its own answers its base class's map, and every
    // map chains to the map of the base class it names.
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();
    // Relates to GetThisEventSinkMap as GetMessageMap does to GetThisMessageMap: overridden per
    // class, so the search starts at the object's own class.
    virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const;
    // The entry for a window message in a map chain (nCode 0), or nullptr.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT msg, UINT code, UINT id);
};

// Stands for one user interface item while its state is being asked for. DoUpdate takes the target
// to ask; the object itself reaches the handler as the extra pointer of an ON_UPDATE_COMMAND_UI
// entry, and the handler answers by calling Enable, SetCheck, SetRadio or SetText on it. Those are
// virtual, so a subclass can apply the answer to another kind of item.
class PLATFORM_API CCmdUI
{
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    // The menu and window pointers start null and are borrowed: the destructor is defaulted and
    // releases none of them.
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    // An update entry returns TRUE whatever its handler does, so the handler can't decline through
    // a return value. ContinueRouting sets this flag as its way to ask that the search go on.
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;
    CMenu* m_pParentMenu = nullptr;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks the target's map; with no handler and disableIfNoHandler, an item
    // that has no command handler either is disabled.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// ---- the map declarations ----
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

// Form for class templates with one type parameter: each instantiation gets its own table. A base
// class name containing a comma, such as a template with two arguments, must be given through a
// typedef, because the preprocessor would split it.
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass)                                 \
    template <typename type_name> const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const     \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    template <typename type_name> const AFX_MSGMAP* theClass<type_name>::GetThisMessageMap()       \
    {                                                                                              \
        typedef theClass<type_name> ThisClass;                                                     \
        typedef baseClass TheBaseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Opens GetThisMessageMap and leaves its entry array unclosed, so only entry macros may follow
// until END_MESSAGE_MAP. Because the entries lie inside a member function, their lambdas may call
// private and protected handlers. The table is a function-local static, built on the first call
// and kept afterwards. The sizeof line uses ThisClass even when the map has no entries.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }             \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        typedef theClass ThisClass;                                                                \
        typedef baseClass TheBaseClass;                                                            \
        (void)sizeof(ThisClass*);                                                                  \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the terminating entry, closes the array and the function, and ties the table to the base
// class. Each entry macro ends in its own comma, so the terminator needs none before it. Without
// this macro the function opened by BEGIN_MESSAGE_MAP stays unclosed and the file does not
// compile.
#define END_MESSAGE_MAP()                                                                          \
    {0, 0, 0, 0, nullptr}                                                                          \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// A handler entry: `body` runs with `p` the object, `wParam`/`lParam` the
// message's parameters, `extra` the routing's extra pointer and `pResult`
// the result; it evaluates to TRUE when handled.
#define AFX_ENTRY(msg, code, id, lastId, body)                                                     \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId),                                        \
     [](CCmdTarget* self_, const AFX_MSGMAP_ENTRY* entry_, WPARAM wParam, LPARAM lParam,            \
        void* extra, LRESULT* pResult) -> BOOL {                                                   \
         ThisClass* p = static_cast<ThisClass*>(self_);                                            \
         (void)p;                                                                                  \
         (void)entry_;                                                                             \
         (void)wParam;                                                                             \
         (void)lParam;                                                                             \
         (void)extra;                                                                              \
         (void)pResult;                                                                            \
         body                                                                                      \
     }},

// ---- commands ----
#define ON_COMMAND(id, memberFxn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, p->memberFxn(); return TRUE;)
// The handler's own BOOL decides whether the command counts as handled; FALSE declines it. The id
// is pasted into a lambda without captures, so it has to be a constant or another name reachable
// without capturing.
#define ON_COMMAND_EX(id, memberFxn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, return p->memberFxn((UINT)(id));)
// One handler serves ids from id to idLast, so the actual id is taken from the low word of wParam.
// Code that runs the thunk must therefore supply the command id there, even for a menu command.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, p->memberFxn((UINT)LOWORD(wParam)); return TRUE;)
// Combines the two forms above: the id comes from wParam and the handler may decline.
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                 \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, return p->memberFxn((UINT)LOWORD(wParam));)
// The extra pointer is cast without a check, so a CN_UPDATE_COMMAND_UI lookup must be passed a
// CCmdUI.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, p->memberFxn((CCmdUI*)extra); return TRUE;)
// The handler is not given the id as an argument; it can tell the items of the range apart by the
// CCmdUI's m_nID.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, p->memberFxn((CCmdUI*)extra); return TRUE;)
// Takes the control's notification code as part of the key and calls the handler without
// arguments. A handler shared by several controls needs the range form to learn which one sent it.
#define ON_CONTROL(code, id, memberFxn) AFX_ENTRY(WM_COMMAND, code, id, id, p->memberFxn(); return TRUE;)
// WM_COMMAND packs the id in the low word and the code in the high word of wParam: EN_CHANGE
// (0x0300) from control 1001 gives 0x030003E9, and LOWORD yields 0x03E9, which is 1001.
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                              \
    AFX_ENTRY(WM_COMMAND, code, id, idLast, p->memberFxn((UINT)LOWORD(wParam)); return TRUE;)

// ---- notifications (WM_NOTIFY) ----
#define ON_NOTIFY(code, id, memberFxn)                                                             \
    AFX_ENTRY(WM_NOTIFY, (WORD)(code), id, id,                                                     \
              p->memberFxn(((AFX_NOTIFY*)extra)->pNMHDR, ((AFX_NOTIFY*)extra)->pResult); return TRUE;)
// Here the control id is the whole of wParam, not its low word as in the WM_COMMAND forms, because
// WM_NOTIFY carries its code in the NMHDR.
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                               \
    AFX_ENTRY(WM_NOTIFY, (WORD)(code), id, idLast,                                                 \
              p->memberFxn((UINT)wParam, ((AFX_NOTIFY*)extra)->pNMHDR, ((AFX_NOTIFY*)extra)->pResult); \
              return TRUE;)
// The return value tells whether the notification was taken; the value for the control goes
// separately through pResult. Returning FALSE after writing *pResult still leaves that write in
// place.
#define ON_NOTIFY_EX(code, id, memberFxn)                                                          \
    AFX_ENTRY(WM_NOTIFY, (WORD)(code), id, id,                                                     \
              return p->memberFxn((UINT)wParam, ((AFX_NOTIFY*)extra)->pNMHDR,                      \
                                  ((AFX_NOTIFY*)extra)->pResult);)
// Builds the same body as ON_NOTIFY_EX; just the upper id differs, and wParam tells the handler
// which control sent it.
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn)                                            \
    AFX_ENTRY(WM_NOTIFY, (WORD)(code), id, idLast,                                                 \
              return p->memberFxn((UINT)wParam, ((AFX_NOTIFY*)extra)->pNMHDR,                      \
                                  ((AFX_NOTIFY*)extra)->pResult);)

// ---- reflected notifications: handled in the control's own class ----
#define ON_CONTROL_REFLECT(code, memberFxn)                                                        \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, p->memberFxn(); return TRUE;)
// The handler returns TRUE to keep the notification from the parent.
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                     \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return p->memberFxn();)
// Adding WM_REFLECT_BASE gives the control's own handler a different key from a parent's ON_NOTIFY
// for the same code, so one class can hold both without a clash. No id is passed, since the
// control is the object itself.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                         \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(code), 0, 0,                                     \
              p->memberFxn(((AFX_NOTIFY*)extra)->pNMHDR, ((AFX_NOTIFY*)extra)->pResult); return TRUE;)
// Two answers again: the BOOL says whether the notification is used up, *pResult what the control
// receives.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                      \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, (WORD)(code), 0, 0,                                     \
              return p->memberFxn(((AFX_NOTIFY*)extra)->pNMHDR, ((AFX_NOTIFY*)extra)->pResult);)
// Shares its message value with ON_CONTROL_REFLECT and is told apart by the code 0xFFFFFFFF alone.
#define ON_UPDATE_COMMAND_UI_REFLECT(memberFxn)                                                    \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, CN_UPDATE_COMMAND_UI, 0, 0, p->memberFxn((CCmdUI*)extra); return TRUE;)

// ---- control notifications by kind ----
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
// This and the following macros only fix the code of ON_CONTROL, so their handlers take no
// arguments and can't decline. For that, or for a range of ids, use ON_CONTROL_RANGE or a
// reflected EX form with the same code.
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
// In Win32 EN_UPDATE arrives before the altered text is drawn and EN_CHANGE after it. Setting the
// text from either handler raises the notifications again, so such a handler needs a guard against
// recursion.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
// When CBN_SELCHANGE arrives, the edit part of a Win32 combo box may still show the previous text;
// read the new choice by its index instead.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// Win32 list boxes send the selection and double-click codes only with the LBS_NOTIFY style;
// without it these handlers stay silent.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
// Likewise, a Win32 static control reports clicks only when it has the SS_NOTIFY style.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ---- window messages ----
// A message whose handler takes (WPARAM, LPARAM) and returns LRESULT.
#define ON_MESSAGE(message, memberFxn)                                                             \
    AFX_ENTRY(message, 0, 0, 0, *pResult = (LRESULT)p->memberFxn(wParam, lParam); return TRUE;)
// The variable is read when the table is first built, not for each message. It must already hold
// its registered number by the first call of GetThisMessageMap; a later change does not reach the
// entry.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) ON_MESSAGE(nMessageVariable, memberFxn)
// Leaves *pResult untouched and drops whatever the handler returns, as a message posted to a
// thread has no sender waiting for an answer.
#define ON_THREAD_MESSAGE(message, memberFxn)                                                      \
    AFX_ENTRY(message, 0, 0, 0, p->memberFxn(wParam, lParam); return TRUE;)

// For handlers without a result. The 0 is stored after the call, so it replaces anything written
// to *pResult meanwhile, and the message counts as handled. pResult must point to a valid LRESULT.
#define AFX_WM_V(msg, call) AFX_ENTRY(msg, 0, 0, 0, p->call; *pResult = 0; return TRUE;)
// The handler's value becomes the message's result and does not decide whether it was handled: an
// OnEraseBkgnd that returns FALSE yields result 0, yet the entry still returns TRUE. The cast
// accepts integers as well as handles.
#define AFX_WM_R(msg, expr) AFX_ENTRY(msg, 0, 0, 0, *pResult = (LRESULT)(p->expr); return TRUE;)

// The result matters here: -1 from OnCreate makes Win32 abandon the window.
#define ON_WM_CREATE() AFX_WM_R(WM_CREATE, OnCreate((LPCREATESTRUCT)lParam))
#define ON_WM_DESTROY() AFX_WM_V(WM_DESTROY, OnDestroy())
#define ON_WM_NCDESTROY() AFX_WM_V(WM_NCDESTROY, OnNcDestroy())
// Unlike WM_CREATE, creation is refused by FALSE, not by -1.
#define ON_WM_NCCREATE() AFX_WM_R(WM_NCCREATE, OnNcCreate((LPCREATESTRUCT)lParam))
#define ON_WM_CLOSE() AFX_WM_V(WM_CLOSE, OnClose())
#define ON_WM_PAINT() AFX_WM_V(WM_PAINT, OnPaint())
#define ON_WM_NCPAINT() AFX_WM_V(WM_NCPAINT, OnNcPaint())
#define ON_WM_ERASEBKGND() AFX_WM_R(WM_ERASEBKGND, OnEraseBkgnd(CDC::FromHandle((HDC)wParam)))
// Each half is narrowed to a signed 16-bit value, so 0xFFF6 in a WM_MOVE arrives as -10 and not as
// 65526.
#define ON_WM_SIZE() AFX_WM_V(WM_SIZE, OnSize((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam)))
#define ON_WM_MOVE() AFX_WM_V(WM_MOVE, OnMove((short)LOWORD(lParam), (short)HIWORD(lParam)))
#define ON_WM_TIMER() AFX_WM_V(WM_TIMER, OnTimer((UINT_PTR)wParam))
// The window passed is the other party: the one losing the focus here, the one gaining it in
// ON_WM_KILLFOCUS. wParam may be 0 when there is none.
#define ON_WM_SETFOCUS() AFX_WM_V(WM_SETFOCUS, OnSetFocus(CWnd::FromHandle((HWND)wParam)))
#define ON_WM_KILLFOCUS() AFX_WM_V(WM_KILLFOCUS, OnKillFocus(CWnd::FromHandle((HWND)wParam)))
#define ON_WM_SHOWWINDOW() AFX_WM_V(WM_SHOWWINDOW, OnShowWindow((BOOL)wParam, (UINT)lParam))
#define ON_WM_ENABLE() AFX_WM_V(WM_ENABLE, OnEnable((BOOL)wParam))
// wParam holds two values: the activation state in the low word, the minimized flag in the high
// word. The other window comes from lParam.
#define ON_WM_ACTIVATE()                                                                           \
    AFX_WM_V(WM_ACTIVATE, OnActivate((UINT)LOWORD(wParam), CWnd::FromHandle((HWND)lParam), (BOOL)HIWORD(wParam)))
#define ON_WM_ACTIVATEAPP() AFX_WM_V(WM_ACTIVATEAPP, OnActivateApp((BOOL)wParam, (DWORD)lParam))
#define ON_WM_NCACTIVATE() AFX_WM_R(WM_NCACTIVATE, OnNcActivate((BOOL)wParam))
// The halves of lParam are the hit-test code and the mouse message, not coordinates, so they stay
// unsigned. The same holds for ON_WM_SETCURSOR.
#define ON_WM_MOUSEACTIVATE()                                                                      \
    AFX_WM_R(WM_MOUSEACTIVATE, OnMouseActivate(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_SETCURSOR()                                                                          \
    AFX_WM_R(WM_SETCURSOR, OnSetCursor(CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam)))
// Screen coordinates, signed because a monitor left of or above the primary one has negative
// positions.
#define ON_WM_NCHITTEST() AFX_WM_R(WM_NCHITTEST, OnNcHitTest(CPoint((SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam))))
#define ON_WM_NCCALCSIZE()                                                                         \
    AFX_WM_V(WM_NCCALCSIZE, OnNcCalcSize((BOOL)wParam, (NCCALCSIZE_PARAMS*)lParam))
#define ON_WM_GETMINMAXINFO() AFX_WM_V(WM_GETMINMAXINFO, OnGetMinMaxInfo((MINMAXINFO*)lParam))
#define ON_WM_WINDOWPOSCHANGING() AFX_WM_V(WM_WINDOWPOSCHANGING, OnWindowPosChanging((WINDOWPOS*)lParam))
#define ON_WM_WINDOWPOSCHANGED() AFX_WM_V(WM_WINDOWPOSCHANGED, OnWindowPosChanged((WINDOWPOS*)lParam))
#define ON_WM_GETDLGCODE() AFX_WM_R(WM_GETDLGCODE, OnGetDlgCode())
// Splits lParam into repeat count and flags for the key handlers: 0xC01E0001 gives a count of 1
// and flags of 0xC01E.
#define ON_WM_CHAR() AFX_WM_V(WM_CHAR, OnChar((UINT)wParam, LOWORD(lParam), (UINT)HIWORD(lParam)))
#define ON_WM_KEYDOWN() AFX_WM_V(WM_KEYDOWN, OnKeyDown((UINT)wParam, LOWORD(lParam), (UINT)HIWORD(lParam)))
#define ON_WM_KEYUP() AFX_WM_V(WM_KEYUP, OnKeyUp((UINT)wParam, LOWORD(lParam), (UINT)HIWORD(lParam)))
#define ON_WM_SYSKEYDOWN()                                                                         \
    AFX_WM_V(WM_SYSKEYDOWN, OnSysKeyDown((UINT)wParam, LOWORD(lParam), (UINT)HIWORD(lParam)))
#define ON_WM_SYSCHAR() AFX_WM_V(WM_SYSCHAR, OnSysChar((UINT)wParam, LOWORD(lParam), (UINT)HIWORD(lParam)))
// Shared by the client-area mouse messages: wParam has the key and button flags, and the point is
// in client coordinates. With the mouse captured, it can lie left of the window: 0xFFFB becomes
// -5.
#define AFX_MOUSE(msg, fn) AFX_WM_V(msg, fn((UINT)wParam, CPoint((SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam))))
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// Win32 sends hover and leave messages only after TrackMouseEvent asked for them, and each request
// is used up by its message, so a handler that wants more must ask again.
#define ON_WM_MOUSEHOVER() AFX_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() AFX_WM_V(WM_MOUSELEAVE, OnMouseLeave())
// Expands just like AFX_MOUSE, but the arguments differ in meaning: wParam is a hit-test code and
// the point is in screen coordinates.
#define AFX_NCMOUSE(msg, fn) AFX_WM_V(msg, fn((UINT)wParam, CPoint((SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam))))
#define ON_WM_NCMOUSEMOVE() AFX_NCMOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_NCMOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NCMOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_NCMOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() AFX_NCMOUSE(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCMBUTTONDOWN() AFX_NCMOUSE(WM_NCMBUTTONDOWN, OnNcMButtonDown)
// The distance is signed: a high word of 0xFF88 is -120, one notch towards the user. The point is
// in screen coordinates, unlike those of the other client-area mouse messages.
#define ON_WM_MOUSEWHEEL()                                                                         \
    AFX_WM_R(WM_MOUSEWHEEL, OnMouseWheel((UINT)LOWORD(wParam), (short)HIWORD(wParam),              \
                                         CPoint((SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam))))
// A menu requested by keyboard comes with lParam -1. The signed casts turn it into the point (-1,
// -1), which the handler can test for; unsigned halves would give (65535, 65535).
#define ON_WM_CONTEXTMENU()                                                                        \
    AFX_WM_V(WM_CONTEXTMENU, OnContextMenu(CWnd::FromHandle((HWND)wParam), CPoint((SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam))))
// The position has 16 bits, so 40000 would arrive as -25536; longer ranges need the position read
// from the scroll bar itself. lParam is 0 for a window's own scroll bar.
#define ON_WM_HSCROLL()                                                                            \
    AFX_WM_V(WM_HSCROLL, OnHScroll(LOWORD(wParam), (SHORT)HIWORD(wParam), (CScrollBar*)CWnd::FromHandle((HWND)lParam)))
#define ON_WM_VSCROLL()                                                                            \
    AFX_WM_V(WM_VSCROLL, OnVScroll(LOWORD(wParam), (SHORT)HIWORD(wParam), (CScrollBar*)CWnd::FromHandle((HWND)lParam)))
// The key lies above the 16-bit range of real messages: 0x0136 + 0x10000 = 0x10136. It expects
// lParam to point to an AFX_CTLCOLOR. A null brush is still reported as handled, with result 0.
#define ON_WM_CTLCOLOR()                                                                           \
    AFX_ENTRY(WM_CTLCOLORDLG + 0x10000, 0, 0, 0,                                                   \
              *pResult = (LRESULT)p->OnCtlColor(CDC::FromHandle(((AFX_CTLCOLOR*)lParam)->hDC),     \
                                                CWnd::FromHandle(((AFX_CTLCOLOR*)lParam)->hWnd),   \
                                                ((AFX_CTLCOLOR*)lParam)->nCtlType);                \
              return TRUE;)
// The control id and the struct go to the owner window; the control's own version is the reflected
// one below.
#define ON_WM_DRAWITEM()                                                                           \
    AFX_WM_V(WM_DRAWITEM, OnDrawItem((int)wParam, (LPDRAWITEMSTRUCT)lParam))
#define ON_WM_MEASUREITEM()                                                                        \
    AFX_WM_V(WM_MEASUREITEM, OnMeasureItem((int)wParam, (LPMEASUREITEMSTRUCT)lParam))
// The text and font setters receive wParam and lParam undecoded, so their handlers do the casting.
#define ON_WM_SETTEXT() AFX_WM_R(WM_SETTEXT, OnSetText(wParam, lParam))
#define ON_WM_GETTEXT() AFX_WM_R(WM_GETTEXT, OnGetText(wParam, lParam))
#define ON_WM_SETFONT() AFX_WM_V(WM_SETFONT, OnSetFont(wParam, lParam))
#define ON_WM_GETFONT() AFX_WM_R(WM_GETFONT, OnGetFont())
// The low word of lParam is the position of the submenu in its parent, and the high word tells
// whether it is the window menu.
#define ON_WM_INITMENUPOPUP()                                                                      \
    AFX_WM_V(WM_INITMENUPOPUP, OnInitMenuPopup(CMenu::FromHandle((HMENU)wParam), (UINT)LOWORD(lParam), (BOOL)HIWORD(lParam)))
// Win32 uses the low four bits of wParam internally, and they are passed on here. Mask with 0xFFF0
// before comparing: 0xF012 & 0xFFF0 = 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() AFX_WM_V(WM_SYSCOMMAND, OnSysCommand((UINT)wParam, lParam))
#define ON_WM_QUERYDRAGICON() AFX_WM_R(WM_QUERYDRAGICON, OnQueryDragIcon())
// The data belongs to the sender and is valid only during the call; a handler that needs it later
// must copy it.
#define ON_WM_COPYDATA()                                                                           \
    AFX_WM_R(WM_COPYDATA, OnCopyData(CWnd::FromHandle((HWND)wParam), (COPYDATASTRUCT*)lParam))
// The id is in wParam; lParam splits into modifier keys, low word, and virtual key, high word.
#define ON_WM_HOTKEY() AFX_WM_V(WM_HOTKEY, OnHotKey((UINT)wParam, (UINT)LOWORD(lParam), (UINT)HIWORD(lParam)))
// Passes only the event from the low word of wParam. The child id in the high word is dropped;
// what lParam means depends on the event.
#define ON_WM_PARENTNOTIFY() AFX_WM_V(WM_PARENTNOTIFY, OnParentNotify((UINT)LOWORD(wParam), lParam))
#define ON_WM_CAPTURECHANGED() AFX_WM_V(WM_CAPTURECHANGED, OnCaptureChanged(CWnd::FromHandle((HWND)lParam)))
// wParam tells whether the ordinary or the extended style changed, so check it before interpreting
// the bits.
#define ON_WM_STYLECHANGED() AFX_WM_V(WM_STYLECHANGED, OnStyleChanged((int)wParam, (LPSTYLESTRUCT)lParam))
#define ON_WM_CANCELMODE() AFX_WM_V(WM_CANCELMODE, OnCancelMode())
#define ON_WM_SYSCOLORCHANGE() AFX_WM_V(WM_SYSCOLORCHANGE, OnSysColorChange())
#define ON_WM_SETTINGCHANGE() AFX_WM_V(WM_SETTINGCHANGE, OnSettingChange((UINT)wParam, (LPCSTR)lParam))
#define ON_WM_PRINTCLIENT() AFX_WM_R(WM_PRINTCLIENT, OnPrintClient((HDC)wParam, (UINT)lParam))

// ---- reflected window messages ----
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORDLG + 0x10000, 0, 0, 0,                                 \
              HBRUSH b_ = p->CtlColor(CDC::FromHandle(((AFX_CTLCOLOR*)lParam)->hDC),               \
                                      ((AFX_CTLCOLOR*)lParam)->nCtlType);                          \
              if (!b_) return FALSE; *pResult = (LRESULT)b_; return TRUE;)
// Drops the control id that ON_WM_DRAWITEM passes, since the object called is the control being
// drawn.
#define ON_WM_DRAWITEM_REFLECT() AFX_WM_V(WM_REFLECT_BASE + WM_DRAWITEM, DrawItem((LPDRAWITEMSTRUCT)lParam))
#define ON_WM_MEASUREITEM_REFLECT()                                                                \
    AFX_WM_V(WM_REFLECT_BASE + WM_MEASUREITEM, MeasureItem((LPMEASUREITEMSTRUCT)lParam))
// The reflected scroll forms omit the scroll bar pointer, because the scroll bar is the object
// itself. The position has the same signed 16-bit limit as in ON_WM_HSCROLL.
#define ON_WM_HSCROLL_REFLECT()                                                                    \
    AFX_WM_V(WM_REFLECT_BASE + WM_HSCROLL, HScroll(LOWORD(wParam), (SHORT)HIWORD(wParam)))
#define ON_WM_VSCROLL_REFLECT()                                                                    \
    AFX_WM_V(WM_REFLECT_BASE + WM_VSCROLL, VScroll(LOWORD(wParam), (SHORT)HIWORD(wParam)))

// Defined after the macro that names it, which works because a macro's text is looked up only
// where a map uses it.
struct STYLESTRUCT
{
    // The exclusive or of the two fields gives the changed bits: 0x10000000 to 0x18000000 yields
    // 0x08000000.
    DWORD styleOld;
    DWORD styleNew;
};
typedef STYLESTRUCT* LPSTYLESTRUCT;

// A WM_CTLCOLOR* message goes through the map under one entry: the kind of
// control is carried in AFX_CTLCOLOR. The marker keeps it apart from
// WM_CTLCOLORDLG itself.
#define AFX_WM_CTLCOLOR (WM_CTLCOLORDLG + 0x10000)
