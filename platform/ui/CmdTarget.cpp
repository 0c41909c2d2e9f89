// CObject's run-time classes, the message-map search and command routing,
// and CCmdUI.
#include "platform/ui/CmdTarget.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/ui/Wnd.h"

// ---- CObject ----
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};
CRuntimeClass* CObject::GetThisClass() { return &classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

// Starts at the object's run-time class, so an object of a derived class matches too.
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // A null base matches nothing, and the walk ends with FALSE. Because names decide as well, two
    // unrelated classes of the same name count as one.
    for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    {
        if (c == base)
            return TRUE;
        // Two shared libraries may each hold a copy of a class record; the
        // name decides then.
        if (base && strcmp(c->m_lpszClassName, base->m_lpszClassName) == 0)
            return TRUE;
    }
    return FALSE;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

static std::vector<CRuntimeClass*>& ClassList()
{
    // Built on first use, so AFX_CLASSINIT objects constructed during static initialization find
    // it ready whatever the order of the source files.
    static std::vector<CRuntimeClass*> v;
    return v;
}
static std::mutex g_classListLock;

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* cls)
{
    std::lock_guard<std::mutex> g(g_classListLock);
    // Keeps the pointer and never removes it, so the record must live as long as lookups are made.
    ClassList().push_back(cls);
}

CRuntimeClass* CRuntimeClass::FromName(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> g(g_classListLock);
    // With duplicate names the class registered first wins.
    for (CRuntimeClass* c : ClassList())
        if (strcmp(c->m_lpszClassName, name) == 0)
            return c;
    return nullptr;
}

// ---- CCmdTarget ----
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The null thunk ends the entry list for both search loops.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT msg, UINT code, UINT id)
{
    // Searches a class's own entries before those of its base, so a derived handler hides the
    // base's. The id range includes both ends.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e)
            if (e->nMessage == msg && e->nCode == code && id >= e->nID && id <= e->nLastID)
                return e;
    return nullptr;
}

// Finds the first matching entry and then does one of three things: reports it through
// pHandlerInfo without calling it, runs an update handler on the CCmdUI in pExtra, or runs the
// command or notification handler. The first match ends the search even if its handler returns
// FALSE.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT msg = WM_COMMAND;
    UINT code = (UINT)nCode;
    if (nCode != (int)CN_UPDATE_COMMAND_UI)
    {
        // The high word may carry the message: 0x004E0005 means WM_NOTIFY with code 5, while a
        // plain 0 means WM_COMMAND with code 0. Codes are compared by their low 16 bits only.
        msg = HIWORD(nCode);
        code = LOWORD(nCode);
        if (msg == 0)
            msg = WM_COMMAND;
    }
    const AFX_MSGMAP* map = GetMessageMap();
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e)
        {
            if (e->nMessage != msg || e->nCode != code || nID < e->nID || nID > e->nLastID)
                continue;
            if (pHandlerInfo)
            {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            LRESULT r = 0;
            if (nCode == (int)CN_UPDATE_COMMAND_UI)
            {
                CCmdUI* ui = (CCmdUI*)pExtra;
                // Finding a handler counts as handled unless that handler sets the flag again to
                // pass the update on.
                ui->m_bContinueRouting = FALSE;
                e->thunk(this, e, nID, 0, pExtra, &r);
                return !ui->m_bContinueRouting;
            }
            if (msg == WM_NOTIFY || msg == WM_REFLECT_BASE + WM_NOTIFY)
            {
                AFX_NOTIFY* n = (AFX_NOTIFY*)pExtra;
                // A sender without a result slot gets the local r, so the handler can always write
                // its result.
                return e->thunk(this, e, nID, (LPARAM)n->pNMHDR, pExtra, n->pResult ? n->pResult : &r);
            }
            return e->thunk(this, e, MAKEWPARAM(nID, code), 0, pExtra, &r);
        }
    }
    return FALSE;
}

// ---- CCmdUI ----
void CCmdUI::Enable(BOOL on)
{
    if (m_pOther && m_pOther->m_hWnd)
    {
        // A control losing the enable while it has the focus hands the focus
        // to the next control first.
        if (!on && ::GetFocus() == m_pOther->m_hWnd)
        {
            HWND parent = ::GetParent(m_pOther->m_hWnd);
            ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
        }
        ::EnableWindow(m_pOther->m_hWnd, on);
    }
    // Set even when there is no control, because DoUpdate reads it to see whether a handler has
    // decided.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pOther && m_pOther->m_hWnd)
    {
        // Only buttons can be checked.
        if (::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
            ::SendMessage(m_pOther->m_hWnd, 0x00F1 /* BM_SETCHECK */, (WPARAM)check, 0);
    }
}

// Changes this control only; the rest of a radio group keeps its checks, so each member needs its
// own update.
void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCSTR text)
{
    if (m_pOther && m_pOther->m_hWnd)
    {
        char cur[1024];
        ::GetWindowText(m_pOther->m_hWnd, cur, sizeof(cur));
        // Sets the text only when it differs, which spares a repaint on every update. Text over
        // 1023 characters never equals the cut copy and is set each time.
        if (strcmp(cur, text ? text : "") != 0)
            ::SetWindowText(m_pOther->m_hWnd, text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE; // ignore invalid ids
    // Cleared for each update, so that a decision made for an earlier item does not count for this
    // one.
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler may call Enable and still pass the update on; its choice then stands.
    if (!handled && disableIfNoHandler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        // Passing info only asks whether a command handler exists; the command does not run. The
        // control is enabled exactly when there is one.
        BOOL hasCommand = target->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasCommand);
    }
    return handled;
}
