// CDialog and the dialog data exchange.
#include "platform/ui/Dialog.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/ui/ControlDefs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"

namespace
{
// Builds dialog windows around C++ objects, runs them modal or modeless, and moves values between
// members and controls. Creation passes the object through t_dlgInit to a window-created hook, so
// it is attached before the dialog has any controls and WM_INITDIALOG reaches its message map.
// DoModal disables the owner, creates the dialog hidden, runs the loop and then undoes this in a
// fixed order. OnInitDialog loads the controls and OnOK saves them through UpdateData, where a
// CDataExchange remembers the last control so that a failed check can point to it and throw.
thread_local CWnd* t_dlgInit = nullptr;

void OnDialogCreated(HWND h, const CREATESTRUCT*)
{
    CWnd* p = t_dlgInit;
    if (!p)
        return;
    // The first window made after the hook is set is the dialog itself. Clearing the pointer makes
    // the later calls for its controls return at once.
    t_dlgInit = nullptr;
    p->Attach(h);
    p->PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // The replaced procedure is kept for default handling, but not when it is AfxWndProc itself,
    // which would then end up calling itself without end. A procedure the object already has is
    // not overwritten.
    if (old != &AfxWndProc && !p->m_pfnSuper)
        p->m_pfnSuper = old;
}

// Answers only WM_INITDIALOG, through the virtual OnInitDialog. The 0 for other messages tells
// DefDlgProc to go on with its own handling.
INT_PTR CALLBACK AfxDlgProc(HWND h, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG)
    {
        CDialog* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h));
        return d ? d->OnInitDialog() : TRUE;
    }
    return 0;
}
} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT idTemplate, CWnd* parent) : m_lpszTemplateName(MAKEINTRESOURCE(idTemplate)), m_pParentWnd(parent)
{
    m_nIDHelp = idTemplate;
}
CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}
CDialog::~CDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Only the address of the template is kept, so it must outlive DoModal, which prefers it to a
// resource name. A null parent leaves the one given to the constructor.
BOOL CDialog::InitModalIndirect(const DialogTemplate* tpl, CWnd* parent)
{
    m_pTemplate = tpl;
    if (parent)
        m_pParentWnd = parent;
    return tpl != nullptr;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // Position and visibility are read before Default(), which runs OnInitDialog, since the
    // centring below depends on whether that handler changed them.
    CRect before;
    ::GetWindowRect(m_hWnd, &before);
    DWORD styleBefore = GetStyle();
    LRESULT r = Default();
    if (!::IsWindow(m_hWnd))
        return r;
    // The framework centres a top-level dialog that was created hidden and
    // that WM_INITDIALOG neither showed nor moved, when it has no owner or
    // its owner is disabled (a modal dialog's), unless its template placed
    // it itself (DS_CENTER, DS_CENTERMOUSE, DS_ABSALIGN).
    CRect after;
    ::GetWindowRect(m_hWnd, &after);
    DWORD style = GetStyle();
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!(styleBefore & WS_VISIBLE) && !(style & (WS_VISIBLE | WS_CHILD)) && after.TopLeft() == before.TopLeft() &&
        (!owner || !::IsWindowEnabled(owner)) && !(style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)))
        CenterWindow();
    return r;
}

BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(FALSE))
        return FALSE;
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result)
{
    // DoModal sets WF_CONTINUEMODAL before the window exists, so a call from OnInitDialog already
    // counts as ending the loop. A modeless dialog has neither flag and goes straight to
    // ::EndDialog.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::CreateDlgIndirect(const DialogTemplate* tpl, CWnd* parent, HINSTANCE inst)
{
    if (!tpl)
        return FALSE;
    ui::EnsureApp();
    // t_dlgInit is per thread, so the hop to the UI thread comes before it is set.
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return CreateDlgIndirect(tpl, parent, inst); });
    t_dlgInit = this;
    WNDCREATEDPROC old = SetWindowCreatedHook(&OnDialogCreated);
    HWND h = ::CreateDialogIndirectParam(inst, tpl, CWnd::SafeHwndOf(parent), &AfxDlgProc, 0);
    // The old hook is put back rather than cleared, since one dialog can be created during
    // another's creation. Clearing t_dlgInit covers a creation that failed before the hook ran.
    SetWindowCreatedHook(old);
    t_dlgInit = nullptr;
    return h != nullptr;
}

static const DialogTemplate* LoadTemplate(LPCSTR name, DialogTemplate* into, HINSTANCE* inst)
{
    *inst = AfxFindResourceHandle(name, RT_DIALOG);
    if (!ResLoadDialog(*inst, name, into))
        return nullptr;
    return into;
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    m_lpszTemplateName = templateName;
    HINSTANCE inst;
    const DialogTemplate* t = LoadTemplate(templateName, &m_loaded, &inst);
    if (!t)
        return FALSE;
    if (!parent)
        parent = AfxGetMainWnd();
    return CreateDlgIndirect(t, parent, inst);
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent) { return Create(MAKEINTRESOURCE(idTemplate), parent); }

BOOL CDialog::CreateIndirect(const DialogTemplate* tpl, CWnd* parent)
{
    return CreateDlgIndirect(tpl, parent ? parent : AfxGetMainWnd(), AfxGetResourceHandle());
}

INT_PTR CDialog::DoModal()
{
    ui::EnsureApp();
    if (!ui::IsUiThread())
        return ui::OnUi<INT_PTR>([&] { return DoModal(); });
    HINSTANCE inst = AfxGetResourceHandle();
    const DialogTemplate* t = m_pTemplate;
    if (!t && m_lpszTemplateName)
        t = LoadTemplate(m_lpszTemplateName, &m_loaded, &inst);
    if (!t)
        return -1;
    // The copy loses WS_VISIBLE and the template stays as it was. The dialog must be hidden until
    // OnInitDialog has filled it, and HandleInitDialog centres only a hidden one.
    DialogTemplate hidden = *t;
    hidden.style &= ~(DWORD)WS_VISIBLE;
    HWND parent = CWnd::SafeHwndOf(GetSafeOwner(m_pParentWnd));
    // Only an owner that was enabled is disabled and later enabled again; one already disabled by
    // an outer modal dialog stays so.
    bool reenable = parent && ::IsWindowEnabled(parent);
    if (reenable)
        ::EnableWindow(parent, FALSE);
    // Both are set before creation, because OnInitDialog may already call EndDialog; set
    // afterwards, they would overwrite its result and start a loop nobody ends.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateDlgIndirect(&hidden, CWnd::FromHandle(parent), inst))
    {
        if (m_nFlags & WF_CONTINUEMODAL)
        {
            DWORD flags = MLF_SHOWONIDLE;
            if (GetStyle() & DS_NOIDLEMSG)
                flags |= MLF_NOIDLEMSG;
            RunModalLoop(flags);
        }
        // Hidden but not yet destroyed: the owner has to be enabled and active again before the
        // window goes, or the activation could pass to another program.
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    else
        m_nFlags &= ~WF_CONTINUEMODAL;
    if (reenable && ::IsWindow(parent))
    {
        ::EnableWindow(parent, TRUE);
        ::SetActiveWindow(parent);
    }
    if (m_hWnd)
        DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd)
        return FALSE;
    if (CWnd::PreTranslateMessage(msg))
        return TRUE;
    // A modeless child dialog leaves navigation to its parent dialog.
    if ((GetStyle() & (WS_CHILD | WS_POPUP)) == WS_CHILD)
        return FALSE;
    return PreTranslateInput(msg);
}

BOOL CDialog::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (CWnd::OnCmdMsg(id, code, extra, info))
        return TRUE;
    // Commands go on to the owner's chain (a dialog's menu items).
    return FALSE;
}

// ---- data exchange ----
HWND CDataExchange::PrepareCtrl(int id)
{
    HWND c = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    // A missing control is recorded as null, which stops Fail from moving the focus to a control
    // handled earlier.
    m_idLastControl = c;
    m_bEditLastControl = FALSE;
    return c;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND c = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return c;
}

void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate)
        throw CUserException();
    if (m_idLastControl)
    {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl)
            ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    // The controls' notifications are not dispatched while data moves.
    HWND oldLockout = ui::SetNotifyLockout(m_hWnd);
    BOOL ok = TRUE;
    try
    {
        // The exchange stops at the first failure: members saved before it keep their new values,
        // later ones are untouched.
        DoDataExchange(&dx);
    }
    catch (const CUserException&)
    {
        ok = FALSE;
    }
    ui::SetNotifyLockout(oldLockout);
    return ok;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // This runs in both directions, but subclassing happens once; later UpdateData calls find
    // m_hWnd set.
    if (control.m_hWnd)
        return;
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    control.SubclassWindow(c);
}

static CString ControlText(HWND c)
{
    CString s;
    int n = ::GetWindowTextLength(c);
    char* buf = s.GetBuffer(n + 1);
    ::GetWindowText(c, buf, n + 1);
    s.ReleaseBuffer();
    return s;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND c = dx->PrepareEditCtrl(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        value = ControlText(c);
    else
        ::SetWindowText(c, value);
}

static void ParseFailure(CDataExchange* dx, const char* message)
{
    // The message box comes first, because it would otherwise take the focus away from the control
    // Fail selects. Fail throws, so callers never go on with an unparsed value.
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}

// A whole signed or unsigned integer with blanks around it; FALSE on
// anything else, overflow included.
static bool ParseInt(const char* s, bool isSigned, long long lo, long long hi, long long* out)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    if (!*s)
        return false;
    char* end;
    errno = 0;
    long long v = strtoll(s, &end, 10);
    if (errno || end == s)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end)
        return false;
    // s stands past the blanks, so this sees the sign itself: "-5" and even "-0" are refused for
    // an unsigned value.
    if (!isSigned && (s[0] == '-'))
        return false;
    // Parsing is done in 64 bits and the limits narrow it: 3000000000 passes for a UINT but fails
    // for an int, which ends at 2147483647.
    if (v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

template <class T> static void DdxInt(CDataExchange* dx, int id, T& value, bool isSigned, long long lo, long long hi)
{
    HWND c = dx->PrepareEditCtrl(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
    {
        long long v;
        if (!ParseInt(ControlText(c), isSigned, lo, hi, &v))
            ParseFailure(dx, AFX_IDP_PARSE_INT);
        value = (T)v;
    }
    else
    {
        char buf[32];
        if (isSigned)
            snprintf(buf, sizeof(buf), "%lld", (long long)value);
        else
            snprintf(buf, sizeof(buf), "%llu", (unsigned long long)value);
        ::SetWindowText(c, buf);
    }
}

void DDX_Text(CDataExchange* dx, int id, int& value) { DdxInt(dx, id, value, true, INT32_MIN, INT32_MAX); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { DdxInt(dx, id, value, false, 0, UINT32_MAX); }

template <class T> static void DdxReal(CDataExchange* dx, int id, T& value, int digits)
{
    HWND c = dx->PrepareEditCtrl(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
    {
        CString text = ControlText(c);
        const char* s = text;
        while (*s == ' ' || *s == '\t')
            ++s;
        char* end;
        errno = 0;
        double d = strtod(s, &end);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        // Refuses blank text, trailing characters as in "1.5x", values beyond a double such as
        // 1e400, and inf and nan, which strtod itself accepts.
        if (!*s || end == s || *end || errno == ERANGE || !std::isfinite(d))
            ParseFailure(dx, AFX_IDP_PARSE_REAL);
        value = (T)d;
    }
    else
    {
        char buf[64];
        snprintf(buf, sizeof(buf), "%.*g", digits, (double)value);
        ::SetWindowText(c, buf);
    }
}

// Fifteen digits show 0.1 as 0.1 and not 0.10000000000000001. A float gets six, so 1234567 shows
// as 1.23457e+06.
void DDX_Text(CDataExchange* dx, int id, double& value) { DdxReal(dx, id, value, 15); }
void DDX_Text(CDataExchange* dx, int id, float& value) { DdxReal(dx, id, value, 6); }

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        value = (int)::SendMessage(c, BM_GETCHECK, 0, 0);
    else
    {
        if (value < 0 || value > 2)
            value = 0;
        ::SendMessage(c, BM_SETCHECK, (WPARAM)value, 0);
    }
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    // The group from this control to the next WS_GROUP; value is the index
    // of the checked radio button, -1 for none.
    if (dx->m_bSaveAndValidate)
        value = -1;
    // Counts radio buttons only: in a group of radio, static, radio, the second radio has index 1.
    int index = 0;
    HWND h = c;
    do
    {
        if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        {
            if (dx->m_bSaveAndValidate)
            {
                if (::SendMessage(h, BM_GETCHECK, 0, 0) != 0)
                    value = index;
            }
            else
                ::SendMessage(h, BM_SETCHECK, index == value, 0);
            ++index;
        }
        // The WS_GROUP test follows the step, since the first control normally carries that style
        // itself.
        h = ::GetWindow(h, GW_HWNDNEXT);
    } while (h && !(::GetWindowLong(h, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        index = (int)::SendMessage(c, CB_GETCURSEL, 0, 0);
    else
        ::SendMessage(c, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    // Loading selects the first list entry that begins with the text, ignoring case; if none does,
    // the text itself is put into the control.
    if (dx->m_bSaveAndValidate)
        value = ControlText(c);
    else if (::SendMessage(c, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char*)value) == CB_ERR)
        ::SetWindowText(c, value);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        index = (int)::SendMessage(c, LB_GETCURSEL, 0, 0);
    else
        ::SendMessage(c, LB_SETCURSEL, (WPARAM)index, 0);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    // Call this right after the DDX_Text for the same control. Loading limits typing in the edit
    // prepared last, so another DDX call in between would give the limit to the wrong control.
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars)
    {
        CString msg;
        msg.Format(AFX_IDP_PARSE_STRING_SIZE, maxChars);
        ParseFailure(dx, msg);
    }
    else if (!dx->m_bSaveAndValidate && dx->m_idLastControl && dx->m_bEditLastControl)
        ::SendMessage(dx->m_idLastControl, EM_LIMITTEXT, (WPARAM)maxChars, 0);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal)
{
    if (!dx->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
    {
        CString msg;
        msg.Format(AFX_IDP_PARSE_INT_RANGE, minVal, maxVal);
        ParseFailure(dx, msg);
    }
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal)
{
    if (!dx->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
    {
        CString msg;
        // UINT limits need %u: with %d a maximum of 4294967295 would print as -1.
        msg.Format("请输入一个介于 %u 和 %u 之间的整数。", minVal, maxVal);
        ParseFailure(dx, msg);
    }
}

void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal)
{
    if (!dx->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal)
    {
        char a[32], b[32];
        snprintf(a, sizeof(a), "%g", minVal);
        snprintf(b, sizeof(b), "%g", maxVal);
        CString msg;
        msg.Format(AFX_IDP_PARSE_REAL_RANGE, a, b);
        ParseFailure(dx, msg);
    }
}
