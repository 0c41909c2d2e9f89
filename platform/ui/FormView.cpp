// CFormView.
#include "platform/ui/FormView.h"

#include "platform/ui/UiInternal.h"
#include "platform/ui/WinApp.h"

namespace
{
// Carries the form from Create to the creation hook on the same thread, because the hook's
// parameters have no room for the object.
thread_local CWnd* t_formInit = nullptr;

void OnFormCreated(HWND h, const CREATESTRUCT*)
{
    CWnd* p = t_formInit;
    if (!p)
        return;
    // The dialog window is created before its controls, so clearing the pointer on the first call
    // keeps the controls from being attached to the form as well.
    t_formInit = nullptr;
    p->Attach(h);
    p->PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(h, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // The replaced procedure is kept only if none was recorded yet, and never when it is
    // AfxWndProc itself, which would then call itself endlessly.
    if (old != &AfxWndProc && !p->m_pfnSuper)
        p->m_pfnSuper = old;
}
} // namespace

IMPLEMENT_DYNAMIC(CFormView, CWnd)

CFormView::CFormView(UINT idTemplate) : m_lpszTemplateName(MAKEINTRESOURCE(idTemplate)) {}
CFormView::CFormView(LPCSTR templateName) : m_lpszTemplateName(templateName) {}
CFormView::CFormView(const DialogTemplate* tpl) : m_pTemplate(tpl) {}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext*)
{
    ui::EnsureApp();
    if (!ui::IsUiThread())
        return ui::OnUi<BOOL>([&] { return Create(nullptr, nullptr, style, rect, parent, id, nullptr); });
    HINSTANCE inst = AfxGetResourceHandle();
    const DialogTemplate* t = m_pTemplate;
    if (!t && m_lpszTemplateName)
    {
        inst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
        if (ResLoadDialog(inst, m_lpszTemplateName, &m_loaded))
            t = &m_loaded;
    }
    if (!t)
        return FALSE;
    // A form is a child dialog: no caption or frame of its own.
    DialogTemplate child = *t;
    // WS_CAPTION includes the WS_BORDER bit, so a border in the template is dropped too and
    // returns only if the caller's style has it. Scroll bars are kept from either source.
    child.style = (child.style & ~(DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                          WS_VISIBLE)) |
                  WS_CHILD | DS_CONTROL | (style & (WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL));
    t_formInit = this;
    WNDCREATEDPROC old = SetWindowCreatedHook(&OnFormCreated);
    HWND h = ::CreateDialogIndirectParam(inst, &child, CWnd::SafeHwndOf(parent), nullptr, 0);
    SetWindowCreatedHook(old);
    // If creation failed before the hook ran, the pointer would otherwise still be set for the
    // next window.
    t_formInit = nullptr;
    if (!h)
        return FALSE;
    ::SetWindowLongPtr(h, GWLP_ID, id);
    ::SetWindowPos(h, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // Runs before the form is shown, so the controls already hold their data when they appear.
    OnInitialUpdate();
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

void CFormView::OnInitialUpdate() { UpdateData(FALSE); }

BOOL CFormView::PreTranslateMessage(MSG* msg)
{
    if (CWnd::PreTranslateMessage(msg))
        return TRUE;
    // The form's own controls navigate as in a dialog.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}
